/*
 * Draws a horizontal header whose sections each show a caption picked by width, and whose grouped
 * columns also show a shared group caption above their own. SetCaptions replaces the captions and
 * repaints, and SetTextLines sets the height that sizeHint asks for. CaptionShown picks the long
 * or short form from the section width, the font-scaled threshold and the longest word.
 * paintSection draws an ungrouped column at full height, and a grouped one as two cells: the group
 * caption across the run of neighbouring columns, and its own caption below.
 */
#include "editor/ui/twolevelheader.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace q04::ui {

namespace {
// Line height of the standard font the thresholds were measured with (8 points at 96 dpi).
constexpr double kStandardLineHeight = 13.0;
}  // namespace

TTwoLevelHeader::TTwoLevelHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
}

void TTwoLevelHeader::SetCaptions(std::vector<THeaderCaption> captions) {
    captions_ = std::move(captions);
    updateGeometry();
    viewport()->update();
}

void TTwoLevelHeader::SetTextLines(int lines) {
    textLines_ = lines;
    updateGeometry();
}

int TTwoLevelHeader::scaled(int threshold) const {
    // Scales by the font's line height against 13 pixels: a threshold of 60 with a 26-pixel font
    // becomes 120.
    return qRound(threshold * fontMetrics().height() / kStandardLineHeight);
}

QString TTwoLevelHeader::CaptionShown(int column) const {
    // An index outside the captions shows nothing.
    if (column < 0 || column >= int(captions_.size())) return {};
    const auto& caption = captions_[column];
    if (caption.ShortText.isEmpty()) return caption.LongText;
    // The long form also needs room for its longest word, whatever font the desktop uses.
    const int width = sectionSize(column);
    bool wordsFit = true;
    for (const QString& word : caption.LongText.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        wordsFit = wordsFit && fontMetrics().horizontalAdvance(word) + 4 <= width;
    // The long form needs both a width strictly above the scaled threshold and every word fitting
    // with 4 pixels to spare.
    return width > scaled(caption.Threshold) && wordsFit ? caption.LongText : caption.ShortText;
}

std::pair<int, int> TTwoLevelHeader::groupSpan(int column) const {
    // Needs `column` in range; a group is only the unbroken run of neighbours with an equal Group.
    const QString& group = captions_[column].Group;
    int first = column;
    int last = column;
    while (first > 0 && captions_[first - 1].Group == group) --first;
    while (last + 1 < int(captions_.size()) && captions_[last + 1].Group == group) ++last;
    return {first, last};
}

QSize TTwoLevelHeader::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    // Three lines at a line spacing of 15 give 3 * 15 + 8 = 53 pixels.
    size.setHeight(fontMetrics().lineSpacing() * textLines_ + 8);
    return size;
}

void TTwoLevelHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // Sections without a caption get the base header's painting.
    if (logicalIndex < 0 || logicalIndex >= int(captions_.size())) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    auto drawCell = [&](const QRect& cell, const QString& text) {
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = cell;
        option.section = logicalIndex;
        option.position = QStyleOptionHeader::Middle;
        style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
        painter->save();
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->drawText(cell.adjusted(2, 1, -2, -1), Qt::AlignCenter | Qt::TextWordWrap, text);
        painter->restore();
    };
    const auto& caption = captions_[logicalIndex];
    if (caption.Group.isEmpty()) {
        drawCell(rect, CaptionShown(logicalIndex));
        return;
    }
    // The group cell takes one line plus 6 pixels, but never more than half the section.
    const int top = std::min(rect.height() / 2, fontMetrics().lineSpacing() + 6);  // one line for the group
    const auto [first, last] = groupSpan(logicalIndex);
    const int left = sectionViewportPosition(first);
    const int right = sectionViewportPosition(last) + sectionSize(last);
    drawCell(QRect(left, rect.top(), right - left, top), caption.Group);
    drawCell(QRect(rect.left(), rect.top() + top, rect.width(), rect.height() - top), CaptionShown(logicalIndex));
}

}  // namespace q04::ui
