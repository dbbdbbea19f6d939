// A grid header of two levels: columns that share a group caption stand under it, the others
// take the full height; each caption has a long form and a short form, the long one shown
// when the column is wider than its threshold.
#pragma once

#include <QHeaderView>

#include <vector>

namespace q04::ui {

struct THeaderCaption {
    QString Group;      // caption above this and the neighbouring columns of the same group; "" for none
    QString LongText;
    QString ShortText;  // "" when the column has one form
    int Threshold = 0;  // pixels at the standard font (8 points at 96 dpi): long form when wider
};

class TTwoLevelHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TTwoLevelHeader(QWidget* parent = nullptr);

    void SetCaptions(std::vector<THeaderCaption> captions);
    // The caption the column shows at its present width.
    QString CaptionShown(int column) const;
    // Lines of text the header has room for (its height).
    void SetTextLines(int lines);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    // The first and last column of the group of `column`.
    std::pair<int, int> groupSpan(int column) const;
    // A threshold of the standard font, scaled to the font and screen in use.
    int scaled(int threshold) const;

    std::vector<THeaderCaption> captions_;
    int textLines_ = 3;
};

}  // namespace q04::ui
