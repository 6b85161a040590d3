// The real program on a generated PDF: started offscreen, it writes its window's picture once the
// first page is drawn and ends; the picture shows the page's black square.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One page of 200 x 200 points with a black 100-point square; MuPDF rebuilds the missing table.
const QByteArray kPdf =
    "%PDF-1.4\n"
    "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
    "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >> endobj\n"
    "4 0 obj << /Length 26 >> stream\n0 0 0 rg 50 50 100 100 re f\nendstream endobj\n"
    "trailer << /Root 1 0 R >>\n%%EOF\n";

// The program's environment for a run in `dir`: offscreen, with its settings, data and runtime
// folders there.
QProcessEnvironment programEnvironment(const QTemporaryDir& dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QX_SETTINGS_DIR"), dir.filePath(QStringLiteral("settings")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    return env;
}

TEST(Program, OpensAPdfAndDrawsItsFirstPage)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("square page.pdf"));
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kPdf);
    }
    const QString snapshot = dir.filePath(QStringLiteral("window.png"));
    QProcessEnvironment env = programEnvironment(dir);
    env.insert(QStringLiteral("QX_TEST_SNAPSHOT"), snapshot);

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/QuorixPDF"), {pdf});
    ASSERT_TRUE(program.waitForStarted(30000));
    ASSERT_TRUE(program.waitForFinished(120000)) << "the program did not finish";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().constData();

    QImage picture(snapshot);
    ASSERT_FALSE(picture.isNull());
    int black = 0;
    int white = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (qRed(p) < 16 && qGreen(p) < 16 && qBlue(p) < 16)
                ++black;
            else if (qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) > 240)
                ++white;
        }
    // The square is 100 points at 96 dpi: about 133 x 133 pixels, with white page around it.
    EXPECT_GT(black, 120 * 120);
    EXPECT_GT(white, 10000);
}

// A name that is not UTF-8 (Latin-1 "\xe9"), given as the system's bytes: the document opens and
// its first page is drawn.
TEST(Program, OpensAFileWhoseNameIsNotUtf8)
{
    QTemporaryDir dir;
    const QByteArray name = "caf\xe9.pdf";
    {
        const int fd = ::open(QByteArray(QFile::encodeName(dir.path()) + '/' + name).constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, kPdf.constData(), size_t(kPdf.size())), kPdf.size());
        ::close(fd);
    }
    const QString snapshot = dir.filePath(QStringLiteral("window.png"));
    QProcessEnvironment env = programEnvironment(dir);
    env.insert(QStringLiteral("QX_TEST_SNAPSHOT"), snapshot);
    // QProcess would pass the name as UTF-8; the shell passes its bytes (relative to the folder).
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(dir.path());
    program.start(QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$(printf 'caf\\351.pdf')\""),
            QCoreApplication::applicationDirPath() + QStringLiteral("/QuorixPDF")});
    ASSERT_TRUE(program.waitForStarted(30000));
    const bool finished = program.waitForFinished(120000);
    if (!finished)
        program.kill();
    ASSERT_TRUE(finished) << "the document did not open";
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().constData();
    EXPECT_FALSE(QImage(snapshot).isNull());
}

// The password of -pwd (or --pwd) opens the document and is gone from /proc/<pid>/cmdline by the
// time the first page shows. The picture goes into a FIFO, so the program waits at that point
// until the test has read its command line.
void expectPasswordGoneFromTheCommandLine(const QString& spelling)
{
    SCOPED_TRACE(spelling.toStdString());
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    const QString pdf = dir.filePath(QStringLiteral("locked.pdf"));
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kPdf);
    }
    ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"),
                  {QStringLiteral("--warning-exit-0"), QStringLiteral("--encrypt"),
                      QStringLiteral("Hush-7731"), QStringLiteral("owner-1"), QStringLiteral("256"),
                      QStringLiteral("--"), plain, pdf}),
        0);
    const QString fifo = dir.filePath(QStringLiteral("window.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcessEnvironment env = programEnvironment(dir);
    env.insert(QStringLiteral("QX_TEST_SNAPSHOT"), fifo);
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/QuorixPDF"),
        {spelling, QStringLiteral("Hush-7731"), pdf});
    ASSERT_TRUE(program.waitForStarted(30000));
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    // A one-page pipe: the program waits in its write until the test reads, so it is still
    // running while its command line is read.
    ::fcntl(fd, F_SETPIPE_SZ, 4096);
    // The first bytes of the picture: the page was drawn, so the password opened it.
    pollfd p {fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 120000), 1) << "no page was drawn";
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(program.processId()));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    const QByteArray text = cmdline.readAll();
    EXPECT_TRUE(text.contains(spelling.toUtf8())) << text.constData();
    EXPECT_TRUE(text.contains(QFile::encodeName(pdf)));
    EXPECT_FALSE(text.contains("Hush")) << text.constData();
    // The rest of the picture lets the program end.
    ::fcntl(fd, F_SETFL, 0);
    QByteArray png;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;)
        if (n > 0)
            png.append(buffer, n);
        else if (errno != EINTR)
            break;
    ::close(fd);
    ASSERT_TRUE(program.waitForFinished(120000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().constData();
    EXPECT_FALSE(QImage::fromData(png, "PNG").isNull());
}

TEST(Program, PasswordSwitchLeavesNoPasswordInTheCommandLine)
{
    for (const QString spelling : {QStringLiteral("-pwd"), QStringLiteral("--pwd")})
        expectPasswordGoneFromTheCommandLine(spelling);
}

// `pages` pages, each drawing its own image of noise (kept as it is: noise does not compress),
// with a cross-reference table, so that it opens without repair.
QByteArray bigPdf(int pages)
{
    constexpr int kWidth = 512, kHeight = 341;
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    auto object = [&](const QByteArray& body) {
        offsets << out.size();
        out += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    QByteArray kids;
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(3 + 3 * i) + " 0 R ";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");
    QRandomGenerator random(11);
    for (int i = 0; i < pages; ++i) {
        const QByteArray content = "q 512 0 0 341 50 400 cm /Im0 Do Q";
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
            QByteArray::number(4 + 3 * i) + " 0 R /Resources << /XObject << /Im0 " +
            QByteArray::number(5 + 3 * i) + " 0 R >> >> >>");
        object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "\nendstream");
        QByteArray pixels(kWidth * kHeight * 3 / 4 * 4, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32*>(pixels.data()), pixels.size() / 4);
        object("<< /Type /XObject /Subtype /Image /Width 512 /Height 341 /ColorSpace /DeviceRGB "
               "/BitsPerComponent 8 /Length " +
            QByteArray::number(pixels.size()) + " >>\nstream\n" + pixels + "\nendstream");
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype at : offsets)
        out += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) +
        " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

}  // namespace

// Logout, kill and Ctrl+C end the program as its own exit does: its socket for later starts and
// its private folders go, the open document stays as it was, and the answer names the signal.
TEST(Program, TerminationSignalsEndItCleanly)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("open.pdf"));
        {
            QFile f(pdf);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(kPdf);
        }
        const QString socket = dir.filePath(QStringLiteral("QuorixPDF-%1").arg(::getuid()));
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(
            ::inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(), IN_CREATE), 0);
        QProcessEnvironment env = programEnvironment(dir);
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/QuorixPDF"), {pdf});
        ASSERT_TRUE(program.waitForStarted(30000));
        // Running once its socket for later starts is there.
        while (!QFile::exists(socket)) {
            pollfd p {watch, POLLIN, 0};
            ASSERT_EQ(::poll(&p, 1, 120000), 1) << "the program never listened";
            char events[4096];
            ASSERT_GT(::read(watch, events, sizeof events), 0);
        }
        ::close(watch);
        ASSERT_EQ(::kill(pid_t(program.processId()), signal), 0);
        ASSERT_TRUE(program.waitForFinished(120000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 128 + signal);
        EXPECT_FALSE(QFile::exists(socket));
        const QStringList left = QDir(dir.path())
                                     .entryList({QStringLiteral("QuorixPDF-*")},
                                         QDir::AllEntries | QDir::System | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), kPdf);
    }
}

// A kill during a save of a big document: the program ends through its event loop, and the file
// on disk is the old one or the whole new one, with no temporary file left beside it.
TEST(Program, TerminationDuringASaveLeavesTheOldFileOrTheWholeNewOne)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("docs"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pdf = folder + QStringLiteral("/big.pdf");
    const QByteArray old = bigPdf(40);
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(old), old.size());
    }
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_CREATE), 0);
    QProcessEnvironment env = programEnvironment(dir);
    env.insert(QStringLiteral("QX_TEST_SAVE"), QStringLiteral("1"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/QuorixPDF"), {pdf});
    ASSERT_TRUE(program.waitForStarted(30000));
    // The save is under way once its first file appears beside the document.
    pollfd p {watch, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 120000), 1) << "the program never saved";
    ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    ::close(watch);
    ASSERT_TRUE(program.waitForFinished(120000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 128 + SIGTERM);
    EXPECT_EQ(QDir(folder).entryList(
                  QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
        QStringList {QStringLiteral("big.pdf")});
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray now = f.readAll();
    if (now != old) {
        // The whole new file: it begins with the old one's bytes (an update appended) or is
        // written anew, and is sound.
        QProcess check;
        check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
        ASSERT_TRUE(check.waitForFinished(120000));
        EXPECT_EQ(check.exitCode(), 0) << check.readAll().toStdString();
        EXPECT_GE(now.size(), old.size() * 9 / 10);
        QProcess pages;
        pages.start(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), pdf});
        ASSERT_TRUE(pages.waitForFinished(120000));
        EXPECT_EQ(pages.readAllStandardOutput().trimmed(), QByteArray("40"));
    }
}
