/*
 * Loads libxlsxwriter with dlopen on the first call and binds each function the export uses into
 * one static table of pointers. The loading lambda runs once per process, so its outcome is
 * cached: later calls return the same table, or nullptr with the same reason, without trying
 * again. The reason names the library and either the message from dlerror or the missing function.
 */
#include "editor/xlsxlib.h"

#include <dlfcn.h>

namespace q04::editor {

const TXlsxLib* XlsxLib(std::string* error) {
    static std::string failure;
    static const TXlsxLib* lib = []() -> const TXlsxLib* {
        void* handle = dlopen(Q04_XLSXWRITER_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            failure = std::string("не загружается библиотека " Q04_XLSXWRITER_SONAME ": ") + (why ? why : "");
            return nullptr;
        }
        // Static, so the returned pointer stays valid after the lambda returns.
        static TXlsxLib l{};
        bool complete = true;
        // Every slot is bound even after a miss, so failure ends up naming the last missing
        // function.
        auto bind = [&](auto& slot, const char* name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(handle, name));
            if (!slot) {
                complete = false;
                failure = std::string("в библиотеке " Q04_XLSXWRITER_SONAME " нет функции ") + name;
            }
        };
        bind(l.workbook_new, "workbook_new");
        bind(l.workbook_new_opt, "workbook_new_opt");
        bind(l.workbook_add_format, "workbook_add_format");
        bind(l.workbook_add_worksheet, "workbook_add_worksheet");
        bind(l.workbook_close, "workbook_close");
        bind(l.format_set_bold, "format_set_bold");
        bind(l.format_set_text_wrap, "format_set_text_wrap");
        bind(l.format_set_bg_color, "format_set_bg_color");
        bind(l.format_set_num_format, "format_set_num_format");
        bind(l.format_set_font_color, "format_set_font_color");
        bind(l.worksheet_write_string, "worksheet_write_string");
        bind(l.worksheet_write_number, "worksheet_write_number");
        bind(l.worksheet_write_blank, "worksheet_write_blank");
        bind(l.worksheet_set_column, "worksheet_set_column");
        bind(l.worksheet_freeze_panes, "worksheet_freeze_panes");
        bind(l.lxw_strerror, "lxw_strerror");
        return complete ? &l : nullptr;  // the library stays loaded until the process ends
    }();
    if (!lib && error) *error = failure;
    return lib;
}

}  // namespace q04::editor
