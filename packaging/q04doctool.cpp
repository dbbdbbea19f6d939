// q04doctool: build-time helper for the shipped files.
//   q04doctool icons SVG OUTDIR NAME SIZE...
//       renders the SVG icon to OUTDIR/SIZExSIZE/apps/NAME.png for every size.
//   q04doctool guide OUT.pdf VERSION FILE.md...
//       builds the user guide: the Markdown chapters in the given order, pictures from the
//       paths they name (PNG, JPEG or SVG, relative to the chapter), laid out on A4 with a table
//       of contents and page numbers. A picture that is not there is replaced by its caption in
//       brackets, so the guide builds at any stage of the pictures.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QAbstractTextDocumentLayout>

#include <cstdio>

namespace {

constexpr double kMarginMm = 18.0;
constexpr int kMaxPictureWidth = 600;  // px at 96 dpi, about 16 cm; the text is 17 cm wide
constexpr const char* kTocMarker = "@@TOC@@";

int fail(const QString& text) {
    std::fprintf(stderr, "q04doctool: %s\n", qPrintable(text));
    return 1;
}

QImage renderSvg(const QString& path, int width) {
    QSvgRenderer svg(path);
    if (!svg.isValid()) return {};
    const QSize base = svg.defaultSize();
    const int height = base.width() > 0 ? width * base.height() / base.width() : width;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    return image;
}

int icons(const QStringList& args) {
    if (args.size() < 5) return fail(QStringLiteral("usage: icons SVG OUTDIR NAME SIZE..."));
    for (int i = 4; i < args.size(); ++i) {
        const int size = args[i].toInt();
        if (size <= 0) return fail(QStringLiteral("bad size %1").arg(args[i]));
        const QImage image = renderSvg(args[1], size);
        if (image.isNull()) return fail(QStringLiteral("cannot render %1").arg(args[1]));
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(args[2]).arg(size);
        if (!QDir().mkpath(dir)) return fail(QStringLiteral("cannot create %1").arg(dir));
        if (!image.save(dir + "/" + args[3] + ".png")) return fail(QStringLiteral("cannot write in %1").arg(dir));
    }
    return 0;
}

// The chapters as one Markdown text; pictures become document resources, missing ones their
// caption.
using Pictures = std::vector<std::pair<QString, QImage>>;

QString chapters(const QStringList& files, const QString& version, Pictures& pictures, bool& ok) {
    static const QRegularExpression picture(QStringLiteral(R"(!\[([^\]]*)\]\(([^)\s]+)\))"));
    QString all;
    int counter = 0;
    for (const QString& name : files) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) {
            fail(QStringLiteral("cannot read %1").arg(name));
            ok = false;
            return {};
        }
        QString text = QString::fromUtf8(file.readAll());
        text.replace(QStringLiteral("{{VERSION}}"), version);
        const QDir dir = QFileInfo(name).absoluteDir();
        QString out;
        qsizetype last = 0;
        for (auto it = picture.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out += text.mid(last, m.capturedStart() - last);
            last = m.capturedEnd();
            // "caption|width" asks for a width in px at 96 dpi.
            QString caption = m.captured(1);
            int width = 0;
            if (const qsizetype bar = caption.lastIndexOf('|'); bar >= 0) {
                width = caption.mid(bar + 1).toInt();
                caption.truncate(bar);
            }
            const QString path = dir.absoluteFilePath(m.captured(2));
            QImage image = path.endsWith(".svg", Qt::CaseInsensitive) ? renderSvg(path, 2 * kMaxPictureWidth)
                                                                      : QImage(path);
            if (image.isNull()) {
                out += QStringLiteral("*[Рисунок: %1]*").arg(caption);
                continue;
            }
            const QString key = QStringLiteral("picture%1.png").arg(++counter);
            if (width > 0) image.setText(QStringLiteral("q04width"), QString::number(width));
            pictures.emplace_back(key, image);
            out += QStringLiteral("![%1](%2)").arg(caption, key);
        }
        out += text.mid(last);
        all += out + "\n\n";
    }
    return all;
}

void shapeDocument(QTextDocument& doc) {
    bool first = true;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextCursor cursor(block);
        QTextBlockFormat format = block.blockFormat();
        if (format.headingLevel() == 1) {
            if (!first) format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            first = false;
            format.setTopMargin(6);
            format.setBottomMargin(10);
            cursor.setBlockFormat(format);
        }
        // Pictures at most as wide as the text, sharp on paper.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat()) continue;
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            const QImage source = doc.resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
            if (source.isNull()) continue;
            const int asked = source.text(QStringLiteral("q04width")).toInt();
            const double width = asked > 0 ? asked : std::min<double>(kMaxPictureWidth, source.width());
            image.setWidth(width);
            image.setHeight(width * source.height() / source.width());
            QTextCursor c(&doc);
            c.setPosition(fragment.position());
            c.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(image);
        }
    }
    // Tables with thin ruled cells.
    for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            QTextTableFormat format = table->format();
            format.setBorder(0.5);
            format.setBorderBrush(QColor(0x60, 0x60, 0x60));
            format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            format.setBorderCollapse(false);
            format.setCellPadding(3);
            format.setCellSpacing(0);
            format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
            table->setFormat(format);
        }
    }
}

int guide(const QStringList& args) {
    if (args.size() < 4) return fail(QStringLiteral("usage: guide OUT.pdf VERSION FILE.md..."));
    const QString outPath = args[1];
    QTextDocument doc;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    doc.setDefaultFont(font);
    bool ok = true;
    Pictures pictures;
    const QString markdown = chapters(args.mid(3), args[2], pictures, ok);
    if (!ok) return 1;
    doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    // (setMarkdown clears the resources, so the pictures come after it.)
    for (const auto& [key, image] : pictures) doc.addResource(QTextDocument::ImageResource, QUrl(key), image);
    shapeDocument(doc);

    QPdfWriter writer(outPath);
    writer.setTitle(QStringLiteral("Quorvex04. Руководство пользователя"));
    writer.setCreator(QStringLiteral("Quorvex04 q04doctool"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    writer.setResolution(300);
    QPainter painter;
    if (!painter.begin(&writer)) return fail(QStringLiteral("cannot write %1").arg(outPath));

    // Lay the document out on the device: the whole sheet a page, the margins the frame's.
    doc.documentLayout()->setPaintDevice(&writer);
    // Frame margins, tab positions and indents count in px at 96 dpi; the page and the
    // painter in the writer's device px.
    const double dpi = writer.resolution();
    const double margin = kMarginMm / 25.4 * dpi;
    const double footer = 8.0 / 25.4 * dpi;
    const double margin96 = kMarginMm / 25.4 * 96.0;
    const double footer96 = 8.0 / 25.4 * 96.0;
    QTextFrameFormat frame = doc.rootFrame()->frameFormat();
    frame.setLeftMargin(margin96);
    frame.setRightMargin(margin96);
    frame.setTopMargin(margin96);
    frame.setBottomMargin(margin96 + footer96);
    doc.rootFrame()->setFrameFormat(frame);
    const QSizeF page(writer.width(), writer.height());
    doc.setPageSize(page);

    // The table of contents: the chapter and section headings with their pages, in place of
    // the marker paragraph.
    QTextCursor marker = doc.find(QString::fromLatin1(kTocMarker));
    if (!marker.isNull()) {
        struct Entry {
            int level;
            QString title;
            QTextBlock block;
        };
        std::vector<Entry> entries;
        for (QTextBlock b = marker.block().next(); b.isValid(); b = b.next()) {
            const int level = b.blockFormat().headingLevel();
            if (level == 1 || level == 2) entries.push_back({level, b.text(), b});
        }
        QTextBlockFormat line;
        const double textWidth96 = page.width() / dpi * 96.0 - 2 * margin96;
        line.setTabPositions({QTextOption::Tab(textWidth96 - 4, QTextOption::RightTab, '.')});
        // Pages as they fall once the contents stand in place (same number of lines): the
        // entries are written with "000" for their pages, which are filled in afterwards.
        QTextCursor at(marker.block());
        at.movePosition(QTextCursor::StartOfBlock);
        at.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        at.removeSelectedText();
        std::vector<int> tocBlocks;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            QTextBlockFormat f = line;
            f.setLeftMargin(e.level == 2 ? 24 : 0);
            if (e.level == 2)
                f.setTabPositions({QTextOption::Tab(textWidth96 - 4 - 24, QTextOption::RightTab, QLatin1Char('.'))});
            f.setTopMargin(e.level == 1 ? 4 : 0);
            if (i > 0) at.insertBlock(f);
            else at.setBlockFormat(f);
            QTextCharFormat cf;
            cf.setFontWeight(e.level == 1 ? QFont::Bold : QFont::Normal);
            at.insertText(e.title + "\t000", cf);
            tocBlocks.push_back(at.block().blockNumber());
        }
        // All pages first, then the edits in one go: the layout is then redone once, whole.
        // (The layout after an edit is redone piecemeal on a timer, which never fires here:
        // mark everything dirty and ask for the size to have it redone whole.)
        doc.markContentsDirty(0, doc.characterCount());
        doc.documentLayout()->documentSize();
        std::vector<int> pageOf;
        for (const Entry& e : entries)
            pageOf.push_back(static_cast<int>(doc.documentLayout()->blockBoundingRect(e.block).top() / page.height()) + 1);
        QTextCursor edit(&doc);
        edit.beginEditBlock();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            QTextCursor number(doc.findBlockByNumber(tocBlocks[i]));
            number.movePosition(QTextCursor::EndOfBlock);
            number.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, 3);
            number.insertText(QString::number(pageOf[i]));
        }
        edit.endEditBlock();
        doc.markContentsDirty(0, doc.characterCount());
        doc.documentLayout()->documentSize();
    }

    const int pages = doc.pageCount();
    if (qEnvironmentVariableIsSet("Q04_DOCTOOL_DEBUG"))
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            const QRectF r = doc.documentLayout()->blockBoundingRect(b);
            std::fprintf(stderr, "%6.0f %6.0f %6.0f %6.0f %s\n", r.x(), r.y(), r.width(), r.height(), qPrintable(b.text().left(40)));
        }
    QFont footerFont = font;
    footerFont.setPointSizeF(8);
    for (int i = 0; i < pages; ++i) {
        if (i > 0) writer.newPage();
        painter.save();
        painter.translate(0, -i * page.height());
        const QRectF view(0, i * page.height(), page.width(), page.height());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        doc.documentLayout()->draw(&painter, context);
        painter.restore();
        if (i > 0) {
            painter.setFont(footerFont);
            const QRectF foot(margin, page.height() - margin - footer / 2, page.width() - 2 * margin, footer);
            painter.drawText(foot, Qt::AlignRight | Qt::AlignVCenter,
                             QStringLiteral("Quorvex04 %1 — %2").arg(args[2]).arg(i + 1));
        }
    }
    painter.end();
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Fonts and pictures need a GUI application, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args[0] == "icons") return icons(args);
    if (!args.isEmpty() && args[0] == "guide") return guide(args);
    return fail(QStringLiteral("usage: q04doctool icons|guide ..."));
}
