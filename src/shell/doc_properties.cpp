#include "shell/doc_properties.h"

#include "annot/date_time.h"
#include "document/document.h"
#include "document/document_impl.h"
#include "host/app_impl.h"
#include "host/lang.h"
#include "host/shell_routines.h"
#include "pdfcore/font_summary.h"
#include "pdfcore/metadata.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "shell/shell_dialogs.h"
#include "shell/shell_services.h"
#include "shell/shell_text.h"
#include "ui/ui_manager_impl.h"
#include "view/view.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QXmlStreamReader>

#include <set>
#include <tuple>

namespace {

template <class W> W* withId(W* widget, int id)
{
    qx::host::SetDlgCtrlID(widget, id);
    return widget;
}

QLineEdit* readOnlyEdit(QWidget* parent, int id)
{
    auto* edit = withId(new QLineEdit(parent), id);
    edit->setReadOnly(true);
    return edit;
}

QString programText(unsigned id, const char* fallback)
{
    return qx::shell::ShellText(id, fallback);
}

// "2024-01-02T10:20:30+01:00" as the PDF date "D:20240102102030+01'00'"; other texts unchanged.
QByteArray pdfDateOfXmp(const QString& text)
{
    static const QRegularExpression iso(QStringLiteral(
        R"(^(\d{4})(?:-(\d{2})(?:-(\d{2})(?:T(\d{2}):(\d{2})(?::(\d{2}))?(?:\.\d+)?)?)?)?(Z|[+-]\d{2}:\d{2})?)"));
    const QRegularExpressionMatch m = iso.match(text.trimmed());
    if (!m.hasMatch())
        return text.toLatin1();
    QByteArray out = "D:" + m.captured(1).toLatin1();
    for (int i = 2; i <= 6; ++i)
        out +=
            m.captured(i).isEmpty() ? QByteArray(i <= 3 ? "01" : "00") : m.captured(i).toLatin1();
    const QString zone = m.captured(7);
    if (zone == QLatin1String("Z"))
        out += 'Z';
    else if (!zone.isEmpty())
        out += zone.left(3).toLatin1() + '\'' + zone.mid(4, 2).toLatin1() + '\'';
    return out;
}

bool validDate(const CPDE_DateTime& d)
{
    return d.year > 0 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31;
}

}  // namespace

// ---- CTabSheet ----

CTabSheet::CTabSheet(QWidget* parent)
    : QTabWidget(parent)
{
    setObjectName(QStringLiteral("tabSheet"));
    withId(this, 1832);
    tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 90px; }"));
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0)
            m_current = index;
    });
}

BOOL CTabSheet::AddPage(const QString& title, QWidget* page, int order)
{
    if (!page || int(m_pages.size()) >= kMaxPages)
        return 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].order < order)
            at = i;
    m_pages.insert(m_pages.begin() + std::ptrdiff_t(at), Page {title, order, page});
    page->hide();
    return 1;
}

void CTabSheet::InsertTabs(const QString& title)
{
    int selected = 0;
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        addTab(m_pages[i].window, m_pages[i].title);
        if (!title.isEmpty() && m_pages[i].title == title)
            selected = int(i);
    }
    m_current = -1;
    SetActivePage(selected);
}

int CTabSheet::SetActivePage(int index)
{
    if (index < 0 || index >= int(m_pages.size()))
        return -1;
    const int previous = m_current;
    if (index != m_current) {
        m_current = index;
        setCurrentIndex(index);
    }
    return previous;
}

QString CTabSheet::PageTitle(int index) const
{
    return index >= 0 && index < int(m_pages.size()) ? m_pages[index].title : QString();
}

QWidget* CTabSheet::PageWindow(int index) const
{
    return index >= 0 && index < int(m_pages.size()) ? m_pages[index].window : nullptr;
}

void CTabSheet::keyPressEvent(QKeyEvent* event)
{
    // The dialog moves between pages with the arrow keys.
    event->ignore();
}

// ---- Description ----

CPDF_DlgProperties::CPDF_DlgProperties(const QString& path, const qx::pdfcore::Document& doc,
    const QString& displayPath, int pageIndex, QWidget* parent)
    : CPDE_Dialog(1861, parent, CPE_AppImpl::Get(), nullptr, qx::host::kProgramSection, 1, 0, 1)
    , m_path(path)
    , m_displayPath(displayPath)
    , m_doc(doc)
    , m_pageIndex(pageIndex)
    , m_file(readOnlyEdit(this, 1862))
    , m_title(readOnlyEdit(this, 1877))
    , m_author(readOnlyEdit(this, 1879))
    , m_subject(readOnlyEdit(this, 1878))
    , m_keywords(withId(new QPlainTextEdit(this), 1880))
    , m_created(withId(new QLabel(this), 1864))
    , m_modified(withId(new QLabel(this), 1865))
    , m_producer(withId(new QLabel(this), 1885))
    , m_version(withId(new QLabel(this), 1881))
    , m_pageSize(withId(new QLabel(this), 1882))
    , m_pageCount(withId(new QLabel(this), 1883))
{
    setWindowFlags(Qt::Widget);
    m_keywords->setReadOnly(true);
    m_keywords->setMaximumHeight(60);
    auto* description = withId(new QGroupBox(QStringLiteral("Description"), this), 1863);
    auto* form = new QFormLayout(description);
    auto row = [](QFormLayout* f, const char* text, int id, QWidget* field) {
        auto* label = new QLabel(QString::fromUtf8(text));
        qx::host::SetDlgCtrlID(label, id);
        f->addRow(label, field);
    };
    row(form, "File:", 1884, m_file);
    row(form, "Title:", 1870, m_title);
    row(form, "Author:", 1872, m_author);
    row(form, "Subject:", 1871, m_subject);
    row(form, "Keywords:", 1873, m_keywords);
    auto* advanced = withId(new QGroupBox(QStringLiteral("Advanced"), this), 1866);
    auto* more = new QFormLayout(advanced);
    row(more, "Created:", 1875, m_created);
    row(more, "Modified:", 1876, m_modified);
    row(more, "Producer:", 1874, m_producer);
    row(more, "PDF Version:", 1849, m_version);
    row(more, "Page Size:", 1869, m_pageSize);
    row(more, "Number of Pages:", 1867, m_pageCount);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(description);
    layout->addWidget(advanced);
}

QString CPDF_DlgProperties::Text(int controlId) const
{
    for (QWidget* w : findChildren<QWidget*>()) {
        if (qx::host::GetDlgCtrlID(w) != controlId)
            continue;
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            return edit->text();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
            return plain->toPlainText();
        if (auto* label = qobject_cast<QLabel*>(w))
            return label->text();
    }
    return {};
}

QString CPDF_DlgProperties::XmpValue(const QByteArray& xmp, const QString& name)
{
    if (xmp.isEmpty() || name.isEmpty())
        return {};
    QXmlStreamReader reader(xmp);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        // A property may be an attribute of rdf:Description.
        for (const QXmlStreamAttribute& a : reader.attributes())
            if (a.name().compare(name, Qt::CaseInsensitive) == 0)
                return a.value().toString();
        if (reader.name().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // The element's text, or the first list item of an rdf:Alt, rdf:Seq or rdf:Bag.
        QString text;
        int depth = 1;
        while (!reader.atEnd() && depth > 0) {
            reader.readNext();
            if (reader.isStartElement()) {
                ++depth;
                if (reader.name() == QLatin1String("li"))
                    return reader.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (reader.isEndElement()) {
                --depth;
            } else if (reader.isCharacters()) {
                text += reader.text();
            }
        }
        return text.trimmed();
    }
    return {};
}

QString CPDF_DlgProperties::GetDocInfoText(
    const QByteArray& xmp, const qx::pdfcore::Object& info, const std::string& key)
{
    if (key.empty())
        return {};
    const bool hasInfo = info.isDictionary();
    auto fromInfo = [&] { return hasInfo ? info.get(key).toText() : QString(); };
    auto fromXmp = [&] {
        QString name = QString::fromStdString(key);
        if (key == "CreationDate")
            name = QStringLiteral("CreateDate");
        else if (key == "ModDate")
            name = QStringLiteral("MetadataDate");
        QString value = XmpValue(xmp, name);
        if (key == "CreationDate" || key == "ModDate")
            value = QString::fromLatin1(pdfDateOfXmp(value));
        return value;
    };
    QString text;
    if (!xmp.isEmpty() && hasInfo) {
        const QString xmpDate = XmpValue(xmp, QStringLiteral("MetadataDate"));
        CPDE_DateTime xmpTime;
        xmpTime.FromPDFDateString(pdfDateOfXmp(xmpDate));
        CPDE_DateTime infoTime;
        infoTime.FromPDFDateString(info.get("ModDate").toBytes());
        if (!xmpDate.isEmpty() && xmpTime.IsAfterOrEqual(infoTime)) {
            text = fromXmp();
            if (text.isEmpty())
                text = fromInfo();
        } else {
            text = fromInfo();
            if (text.isEmpty())
                text = fromXmp();
        }
    } else if (!xmp.isEmpty()) {
        text = fromXmp();
    } else {
        text = fromInfo();
    }
    for (QChar& c : text)
        if (c.unicode() < 32)
            c = u' ';
    return text;
}

QString CPDF_DlgProperties::PdfVersionText(const QByteArray& firstLine)
{
    QByteArray text = firstLine;
    const qsizetype percent = text.indexOf('%');
    if (percent >= 0)
        text = text.mid(percent + 1);
    if (text.size() > 7)
        text.truncate(7);
    if (text.isEmpty())
        return QStringLiteral("PDF-1.7");
    if (text.startsWith("PK"))
        return QStringLiteral("NONE");
    if (text.startsWith('%'))
        text.remove(0, 1);
    return QString::fromLatin1(text);
}

QString CPDF_DlgProperties::DateText(const QString& pdfDate)
{
    static const QRegularExpression form(QStringLiteral("^(D:)?\\d{4}"));
    if (!form.match(pdfDate).hasMatch())
        return {};
    CPDE_DateTime date;
    date.FromPDFDateString(pdfDate.toLatin1());
    if (!validDate(date))
        return {};
    const CPDE_DateTime local = date.ToLocal();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d ", local.year, local.month, local.day,
        local.hour, local.minute, local.second);
}

BOOL CPDF_DlgProperties::OnInitDialog()
{
    // The start-up runs once, whether the sheet or the first show asks first.
    if (m_initialized)
        return 1;
    m_initialized = true;
    CPDE_Dialog::OnInitDialog();
    if (m_doc.isNull() || m_path.isEmpty())
        return 1;
    m_file->setText(m_displayPath.isEmpty() ? m_path : m_displayPath);
    QByteArray xmp;
    qx::pdfcore::Object info;
    try {
        if (qx::pdfcore::catalog(m_doc).contains("Metadata"))
            xmp = qx::pdfcore::xmpMetadata(m_doc);
        info = qx::pdfcore::infoDictionary(m_doc);
    } catch (...) {}
    m_author->setText(GetDocInfoText(xmp, info, "Author"));
    m_title->setText(GetDocInfoText(xmp, info, "Title"));
    m_subject->setText(GetDocInfoText(xmp, info, "Subject"));
    m_keywords->setPlainText(GetDocInfoText(xmp, info, "Keywords"));
    m_producer->setText(GetDocInfoText(xmp, info, "Producer"));
    m_created->setText(DateText(GetDocInfoText(xmp, info, "CreationDate")));
    m_modified->setText(DateText(GetDocInfoText(xmp, info, "ModDate")));
    const int count = m_doc.pageCount();
    m_pageCount->setText(QString::asprintf("%d", count));
    QByteArray firstLine;
    QFile file(m_path);
    if (file.open(QIODevice::ReadOnly)) {
        firstLine = file.readLine(4096);
        while (firstLine.endsWith('\n') || firstLine.endsWith('\r'))
            firstLine.chop(1);
        const qsizetype cr = firstLine.indexOf('\r');
        if (cr >= 0)
            firstLine.truncate(cr);
    }
    m_version->setText(PdfVersionText(firstLine));
    if (m_pageIndex >= 0 && m_pageIndex < count) {
        try {
            float width = 0, height = 0;
            if (!m_pageSizeSource || !m_pageSizeSource(m_pageIndex, &width, &height)) {
                const qx::pdfcore::Rect box =
                    qx::pdfcore::pageBox(m_doc, m_pageIndex, qx::pdfcore::PageBox::Crop);
                const qx::pdfcore::Object unitObj = qx::pdfcore::inheritedPageAttribute(
                    qx::pdfcore::pageDictionary(m_doc, m_pageIndex), "UserUnit");
                const double unit =
                    unitObj.isNumber() && unitObj.toReal() > 0 ? unitObj.toReal() : 1;
                width = float((box.x1 - box.x0) * unit);
                height = float((box.y1 - box.y0) * unit);
            }
            CPE_AppImpl* app = CPE_AppImpl::Get();
            const int target = app ? app->GetPageUnit() : 0;
            QString unitName;
            GetUnitName(unitName, target);
            m_pageSize->setText(QString::asprintf("%.2f * %.2f ", ConvertUnit(width, 0, target),
                                    ConvertUnit(height, 0, target)) +
                unitName);
        } catch (...) {}
    }
    return 1;
}

// ---- Fonts ----

QString CReader_DlgDocumentFonts::TypeText(const std::string& subtype)
{
    if (subtype == "CIDFontType0")
        return QStringLiteral("Type1 (CID)");
    if (subtype == "CIDFontType2")
        return QStringLiteral("TrueType (CID)");
    return QString::fromStdString(subtype);
}

QString CReader_DlgDocumentFonts::EncodingText(const std::string& encoding)
{
    if (encoding == "MacRomanEncoding")
        return QStringLiteral("Roman");
    if (encoding == "MacExpertEncoding")
        return QStringLiteral("Expert");
    if (encoding == "WinAnsiEncoding")
        return QStringLiteral("Ansi");
    return QString::fromStdString(encoding);
}

CReader_DlgDocumentFonts::CReader_DlgDocumentFonts(
    const QString& path, const QByteArray& bytes, QWidget* parent)
    : CPDE_Dialog(1833, parent, CPE_AppImpl::Get(), nullptr, qx::host::kProgramSection, 1, 0, 1)
    , m_path(path)
    , m_bytes(bytes)
    , m_tree(withId(new QTreeWidget(this), 1834))
    , m_status(withId(new QLabel(QStringLiteral("Gathering... (100%)"), this), 1836))
    , m_timer(new QTimer(this))
{
    setWindowFlags(Qt::Widget);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setStyleSheet(
        QStringLiteral("QTreeWidget { color: rgb(60,60,60); background: white; }"
                       "QTreeWidget::item:focus, QTreeWidget::item:selected { color: black; "
                       "background: rgb(187,215,255); }"));
    auto* group = withId(new QGroupBox(QStringLiteral("Fonts"), this), 1835);
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(m_tree);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(m_status);
    m_timer->setInterval(200);
    connect(m_timer, &QTimer::timeout, this, [this] { addNewRecords(); });
}

CReader_DlgDocumentFonts::~CReader_DlgDocumentFonts()
{
    StopWorker();
}

void CReader_DlgDocumentFonts::ScanDocumentFonts(const qx::pdfcore::Document& doc,
    const std::vector<qx::pdfcore::Object>& fonts, const std::atomic<bool>* stop,
    const std::function<void(FontRecord)>& append)
{
    const QString embedded = programText(4051, " (Embedded Subset)");
    const QString typeLabel = programText(4060, "Type:");
    const QString encodingLabel = programText(4061, "Encoding:");
    const QString actualLabel = programText(4063, "Actual Font:");
    const QString actualTypeLabel = programText(4064, "Actual Font Type:");
    const QString progress = programText(5333, "Gathering font information... (%s)");
    // Fonts alike in name, type and encoding are listed once.
    std::set<std::tuple<QString, QString, QString>> seen;
    const std::size_t count = fonts.size();
    for (std::size_t h = 0; h < count; ++h) {
        if (stop && stop->load())
            return;
        // The dictionary tells whether an alike font is listed already; only new ones load.
        const qx::pdfcore::FontSummary described = qx::pdfcore::describeFont(fonts[h]);
        QString name = QString::fromLocal8Bit(described.baseFont.c_str());
        if (described.type3 || described.embedded)
            name += embedded;
        const QString type = TypeText(described.subtype);
        const QString encoding = EncodingText(described.encoding);
        if (seen.count({name, type, encoding}))
            continue;
        std::optional<qx::pdfcore::FontSummary> summary;
        try {
            summary = qx::pdfcore::summarizeFont(doc, fonts[h]);
        } catch (...) {}
        if (!summary)
            continue;
        seen.insert({name, type, encoding});
        FontRecord record;
        record.name = name;
        record.typeLine = typeLabel + u' ' + type;
        record.encodingLine = encodingLabel + u' ' + encoding;
        if (!summary->type3 && !summary->embedded) {
            record.noActualFont = false;
            QString actual = QString::fromStdString(summary->substituteFamily);
            if (summary->substituteItalic)
                actual += QLatin1String("-Italic");
            if (summary->substituteBold)
                actual += QLatin1String("-Bold");
            record.actualFontLine = actualLabel + u' ' + actual;
            record.actualFontTypeLine = actualTypeLabel + u' ' +
                (summary->substituteTrueType ? QStringLiteral("TrueType")
                                             : QStringLiteral("Type1"));
        }
        const int percent = int(float(h) / float(count) * 100.0f);
        record.progressText = QString(progress).replace(
            QLatin1String("%s"), QString::number(percent) + QLatin1Char('%'));
        append(std::move(record));
    }
}

BOOL CReader_DlgDocumentFonts::OnInitDialog()
{
    // The start-up runs once, whether the sheet or the first show asks first.
    if (m_initialized)
        return 1;
    m_initialized = true;
    CPDE_Dialog::OnInitDialog();
    m_status->clear();
    StopWorker();
    m_stop = false;
    m_running = true;
    m_finished = false;
    QPointer<CReader_DlgDocumentFonts> self = this;
    m_worker = std::thread([this, self, path = m_path, bytes = m_bytes] {
        // A document of the worker's own: MuPDF documents are not shared between threads.
        try {
            qx::pdfcore::OpenResult opened = path.isEmpty()
                ? qx::pdfcore::Document::openMemory(bytes)
                : qx::pdfcore::Document::open(path);
            if (opened.ok()) {
                const std::vector<qx::pdfcore::Object> fonts =
                    qx::pdfcore::documentFontDictionaries(opened.document);
                ScanDocumentFonts(opened.document, fonts, &m_stop, [this](FontRecord r) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_records.push_back(std::move(r));
                });
            }
        } catch (...) {}
        m_running = false;
        // The page waits for the worker before it goes, so it still exists here.
        QMetaObject::invokeMethod(
            this, [this] { onScanFinished(); }, Qt::QueuedConnection);
    });
    m_timer->start();
    return 1;
}

void CReader_DlgDocumentFonts::StopWorker()
{
    if (m_worker.joinable()) {
        m_stop = true;
        m_worker.join();
    }
    m_timer->stop();
}

void CReader_DlgDocumentFonts::WaitForWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

void CReader_DlgDocumentFonts::addNewRecords()
{
    std::vector<FontRecord> fresh;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_shown < m_records.size())
            fresh.assign(m_records.begin() + std::ptrdiff_t(m_shown), m_records.end());
        m_shown = m_records.size();
    }
    if (fresh.empty())
        return;
    m_tree->setUpdatesEnabled(false);
    for (const FontRecord& record : fresh) {
        auto* root = new QTreeWidgetItem(m_tree, QStringList(record.name));
        new QTreeWidgetItem(root, QStringList(record.typeLine));
        new QTreeWidgetItem(root, QStringList(record.encodingLine));
        if (!record.noActualFont) {
            new QTreeWidgetItem(root, QStringList(record.actualFontLine));
            new QTreeWidgetItem(root, QStringList(record.actualFontTypeLine));
        }
        root->setExpanded(true);
        m_status->setText(record.progressText);
    }
    m_tree->setUpdatesEnabled(true);
}

void CReader_DlgDocumentFonts::onScanFinished()
{
    if (m_worker.joinable())
        m_worker.join();
    m_status->hide();
    addNewRecords();
    m_tree->sortItems(0, Qt::AscendingOrder);
    m_tree->verticalScrollBar()->setValue(0);
    m_timer->stop();
    m_finished = true;
}

// ---- The dialog ----

CReader_DlgDocumentProperties::CReader_DlgDocumentProperties(CPE_View* view, QWidget* parent)
    : CPDE_Dialog(1829, parent, CPE_AppImpl::Get(), nullptr, qx::host::kProgramSection, 1, 0, 1)
    , m_view(view)
    , m_sheet(new CTabSheet(this))
{
    setWindowTitle(QStringLiteral("Document Properties"));
    resize(620, 560);
    QDialogButtonBox* buttons = qx::shell::OkCancelButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_sheet);
    layout->addWidget(buttons);
}

CReader_DlgDocumentProperties::~CReader_DlgDocumentProperties()
{
    if (m_fonts)
        m_fonts->StopWorker();
    if (m_handlersTold)
        if (CPE_AppImpl* app = CPE_AppImpl::Get())
            app->FireDocPropertiesDestroy();
}

BOOL CReader_DlgDocumentProperties::OnInitDialog()
{
    // The start-up runs once, whether the sheet or the first show asks first.
    if (m_initialized)
        return 1;
    m_initialized = true;
    CPDE_Dialog::OnInitDialog();
    CPE_ViewDocument* viewDoc = m_view ? m_view->GetDocument() : nullptr;
    CPE_DocumentImpl* facade = viewDoc ? viewDoc->GetFacade() : nullptr;
    CPE_Document* model = viewDoc ? viewDoc->GetModel() : nullptr;
    qx::pdfcore::Document doc;
    if (facade && facade->GetPDFDocument())
        doc = *facade->GetPDFDocument();
    QString path = facade ? facade->GetFilePath(1, 1) : QString();
    const QString display = facade ? facade->GetDisplayFilePath() : QString();
    if (!QFileInfo(path).isFile())
        path.clear();
    // A document without a file of its own is handed to the worker as bytes.
    QByteArray bytes;
    if (path.isEmpty() && !doc.isNull()) {
        try {
            bytes = qx::pdfcore::saveToMemory(doc);
        } catch (...) {}
    }
    m_fonts = new CReader_DlgDocumentFonts(path, bytes, m_sheet);
    m_sheet->AddPage(programText(5513, "Fonts"), m_fonts, 100);
    if (CPE_AppImpl* app = CPE_AppImpl::Get()) {
        app->FireDocPropertiesInit(m_sheet);
        m_handlersTold = true;
    }
    const QString shownPath = model ? model->GetDisplayPath(1, 0) : path;
    m_description = new CPDF_DlgProperties(shownPath.isEmpty() ? path : shownPath, doc, display,
        m_view ? m_view->GetCurrentPage() : 0, m_sheet);
    // A content provider of the document that knows its page sizes answers for them.
    if (IInner_ContentProvider* provider = model ? model->GetContentHandler() : nullptr)
        m_description->SetPageSizeSource([provider, facade](int index, float* w, float* h) {
            return provider->GetPageSize(facade, index, w, h) != 0;
        });
    m_sheet->AddPage(programText(5512, "Description"), m_description, 100);
    QString title;
    if (CPE_UIMgrImpl* uiMgr = qx::shell::AppUIMgr())
        title = uiMgr->DocPropertiesTitle();
    m_sheet->InsertTabs(title);
    m_description->OnInitDialog();
    m_fonts->OnInitDialog();
    return 1;
}

void CReader_DlgDocumentProperties::OnOK()
{
    if (CPE_AppImpl* app = CPE_AppImpl::Get())
        app->FireDocPropertiesOK();
    QDialog::accept();
}

void CReader_DlgDocumentProperties::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        if (m_sheet->ActivePage() > 0)
            m_sheet->SetActivePage(m_sheet->ActivePage() - 1);
        return;
    case Qt::Key_Right:
        if (m_sheet->ActivePage() + 1 < m_sheet->CountPages())
            m_sheet->SetActivePage(m_sheet->ActivePage() + 1);
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        CPDE_Dialog::keyPressEvent(event);
        return;
    default:
        return;
    }
}

namespace qx::shell {

void InstallDocumentPropertiesDialog(bool install)
{
    if (!install) {
        qx::view::SetDocumentPropertiesDialog({});
        return;
    }
    qx::view::SetDocumentPropertiesDialog([](CPE_View* view) {
        CReader_DlgDocumentProperties dialog(view, view ? view->window() : nullptr);
        dialog.DoModal();
    });
}

}  // namespace qx::shell
