// libxlsxwriter, loaded when the first workbook is written: a calculation without --xlsx
// (and the window until it exports) does not pay for loading it at every start.
#pragma once

#include <xlsxwriter.h>

#include <string>

namespace q04::editor {

// The functions of libxlsxwriter the export uses.
struct TXlsxLib {
    decltype(&::workbook_new) workbook_new;
    decltype(&::workbook_new_opt) workbook_new_opt;
    decltype(&::workbook_add_format) workbook_add_format;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet;
    decltype(&::workbook_close) workbook_close;
    decltype(&::format_set_bold) format_set_bold;
    decltype(&::format_set_text_wrap) format_set_text_wrap;
    decltype(&::format_set_bg_color) format_set_bg_color;
    decltype(&::format_set_num_format) format_set_num_format;
    decltype(&::format_set_font_color) format_set_font_color;
    decltype(&::worksheet_write_string) worksheet_write_string;
    decltype(&::worksheet_write_number) worksheet_write_number;
    decltype(&::worksheet_write_blank) worksheet_write_blank;
    decltype(&::worksheet_set_column) worksheet_set_column;
    decltype(&::worksheet_freeze_panes) worksheet_freeze_panes;
    decltype(&::lxw_strerror) lxw_strerror;
};

// The library, loaded on the first call; nullptr with the reason in *error when it cannot be
// loaded or lacks a function.
const TXlsxLib* XlsxLib(std::string* error);

}  // namespace q04::editor
