// The submission transport against an HTTP server and an FTP responder of the test's own on
// 127.0.0.1, and through the real host's SubmitToURL.
#include "view/form_submit.h"

#include "host/app_impl.h"
#include "host/preferences.h"
#include "platform/prompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace qx::view;
using qx::platform::PromptKind;

namespace {

// A listening socket on 127.0.0.1 with an ephemeral port, served by one thread.
class LocalServer {
public:
    // Binds with port 0, so the system picks a free port and tests running side by side do not
    // collide. The socket already listens when the constructor ends; a client that connects before
    // the thread reaches accept() waits in the backlog instead of being refused.
    LocalServer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_listen, 8);
        // Going in, len is the size of the buffer; coming back, it is the size written. The call
        // reads the port that was picked.
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
    }
    // Enough for the base part alone. The thread calls the virtual serve(), which uses members of
    // the derived class, so a derived destructor has to call stop() itself before those members
    // go.
    virtual ~LocalServer() { stop(); }
    int port() const { return m_port; }

protected:
    // Meant to be called from the body of a derived constructor, when serve() and the members it
    // uses are ready. Started from the constructor above, the thread could reach serve() while it
    // is still pure virtual.
    void start()
    {
        m_thread = std::thread([this] {
            for (;;) {
                // accept() fails once stop() has shut the socket down, which is how the thread
                // ends. Connections are served one after another, so the next client waits until
                // serve() returns.
                const int fd = ::accept(m_listen, nullptr, nullptr);
                if (fd < 0)
                    return;
                serve(fd);
                ::close(fd);
            }
        });
    }
    // May run twice: the derived destructor calls it first, and the base destructor then finds
    // m_listen at -1 and does nothing.
    void stop()
    {
        if (m_listen >= 0) {
            ::shutdown(m_listen, SHUT_RDWR);
            // The shutdown wakes a blocked accept(), and the join waits for a connection still
            // being served. The descriptor is closed after the join, so its number cannot go to
            // another socket while the thread still uses it.
            if (m_thread.joinable())
                m_thread.join();
            ::close(m_listen);
            m_listen = -1;
        }
    }
    virtual void serve(int fd) = 0;

    // Reads one byte at a time so that nothing behind the line end is taken from the socket; the
    // HTTP body is read by separate calls to recv(). Returns false when the connection ends before
    // a line feed, with the unfinished part left in line.
    static bool readLine(int fd, std::string& line)
    {
        line.clear();
        char c = 0;
        while (::recv(fd, &c, 1, 0) == 1) {
            if (c == '\n') {
                // Dropping the carriage return makes the blank line that ends the HTTP headers
                // come out empty.
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return true;
            }
            line += c;
        }
        return false;
    }
    static void send(int fd, const std::string& text)
    {
        size_t done = 0;
        while (done < text.size()) {
            // A call may take only part of the text, hence the loop. MSG_NOSIGNAL turns a closed
            // connection into an error return; without it the signal would by default end the
            // whole test program.
            const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            done += static_cast<size_t>(n);
        }
    }

    // Guards what the server thread records and the test thread reads. It is mutable because the
    // reading methods are const.
    mutable std::mutex m_mutex;

private:
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
};

struct HttpRequest {
    std::string method, path;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

// Answers every request with the next of its answers (the last one repeats).
class HttpServer : public LocalServer {
public:
    // Needs at least one answer, as serve() uses m_answers.size() - 1 as the last index. The
    // thread starts in the body, after the members are set up.
    explicit HttpServer(std::vector<std::string> answers)
        : m_answers(std::move(answers))
    {
        start();
    }
    ~HttpServer() override { stop(); }
    // Returns a copy made under the lock, since the thread may still be appending.
    std::vector<HttpRequest> requests() const
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_requests;
    }

private:
    void serve(int fd) override
    {
        HttpRequest request;
        std::string line;
        if (!readLine(fd, line))
            return;
        const size_t space = line.find(' ');
        request.method = line.substr(0, space);
        // In "POST /f HTTP/1.1" the spaces are at 4 and 7, so 7 - 4 - 1 = 2 characters are taken
        // from position 5: "/f".
        request.path = line.substr(space + 1, line.rfind(' ') - space - 1);
        while (readLine(fd, line) && !line.empty()) {
            const size_t colon = line.find(':');
            std::string name = line.substr(0, colon);
            // HTTP header names do not depend on case, so one spelling is enough for the tests to
            // look them up.
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            request.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
        }
        // Without this header the body counts as empty. The length is needed because a client
        // waiting for its answer keeps the connection open, so the end of the data does not show
        // by itself.
        const size_t length = request.headers.count("content-length")
            ? std::stoul(request.headers["content-length"])
            : 0;
        request.body.resize(length);
        size_t got = 0;
        while (got < length) {
            const ssize_t n = ::recv(fd, request.body.data() + got, length - got, 0);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        // Keeps just what arrived if the client stopped early, so that a short body is not padded
        // with zero bytes.
        request.body.resize(got);
        std::string answer;
        {
            std::lock_guard<std::mutex> g(m_mutex);
            // Counts the requests before this one is added: with two answers, the first three
            // requests get answers 0, 1 and 1.
            const size_t index = std::min(m_requests.size(), m_answers.size() - 1);
            answer = m_answers[index];
            // Recorded before the answer goes out, so a test that has received the answer finds
            // the request in requests().
            m_requests.push_back(request);
        }
        send(fd, answer);
    }

    std::vector<std::string> m_answers;
    std::vector<HttpRequest> m_requests;
};

// extra goes in front of the blank line that ends the headers, so each header in it needs its own
// line end. A negative announced gives the true length of the body; a larger value than that fakes
// an answer that is cut off.
std::string httpAnswer(int status, const std::string& type, const std::string& body,
    const std::string& extra = {}, long announced = -1)
{
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + type +
        "\r\nContent-Length: " + std::to_string(announced < 0 ? body.size() : announced) +
        "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

// The FTP commands of an upload: login, CWD into its folders, EPRT/PORT, TYPE, STOR (the data
// connection goes to the client: active mode).
class FtpResponder : public LocalServer {
public:
    explicit FtpResponder(std::vector<std::string> folders)
        : m_folders(std::move(folders))
    {
        start();
    }
    ~FtpResponder() override { stop(); }
    std::vector<std::string> commands() const
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_commands;
    }
    std::map<std::string, std::string> stored() const
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_stored;
    }

private:
    void serve(int fd) override
    {
        send(fd, "220 ready\r\n");
        std::string line;
        // Where the client waits for the data connection. EPRT or PORT fills it in, so one of them
        // has to come before STOR.
        sockaddr_in data {};
        while (readLine(fd, line)) {
            {
                std::lock_guard<std::mutex> g(m_mutex);
                m_commands.push_back(line);
            }
            // A command without an argument, such as PWD, has no space; find() then returns npos
            // and the whole line becomes the verb.
            const std::string verb = line.substr(0, line.find(' '));
            const std::string arg = line.size() > verb.size() ? line.substr(verb.size() + 1) : "";
            if (verb == "USER")
                send(fd, "331 password\r\n");
            else if (verb == "PASS")
                send(fd, "230 in\r\n");
            else if (verb == "PWD")
                send(fd, "257 \"/\"\r\n");
            else if (verb == "CWD")
                send(fd,
                    std::find(m_folders.begin(), m_folders.end(), arg) != m_folders.end()
                        ? "250 ok\r\n"
                        : "550 no\r\n");
            else if (verb == "TYPE")
                send(fd, "200 type\r\n");
            else if (verb == "EPRT") {
                // |1|127.0.0.1|port|
                const size_t last = arg.rfind('|', arg.size() - 2);
                data.sin_family = AF_INET;
                data.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                // The backward search starts one before the last character to skip the closing
                // bar, and so finds the bar in front of the port; stoi() stops at the closing one.
                // The address sent is ignored in favour of the loopback address.
                data.sin_port = htons(static_cast<uint16_t>(std::stoi(arg.substr(last + 1))));
                send(fd, "200 port\r\n");
            } else if (verb == "PORT") {
                int p[6] = {};
                std::sscanf(
                    arg.c_str(), "%d,%d,%d,%d,%d,%d", &p[0], &p[1], &p[2], &p[3], &p[4], &p[5]);
                data.sin_family = AF_INET;
                data.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                // PORT sends the port as two bytes, the high one first: 156 and 64 give 156 * 256
                // + 64 = 40000.
                data.sin_port = htons(static_cast<uint16_t>(p[4] * 256 + p[5]));
                send(fd, "200 port\r\n");
            } else if (verb == "STOR") {
                send(fd, "150 go\r\n");
                const int d = ::socket(AF_INET, SOCK_STREAM, 0);
                std::string content;
                if (::connect(d, reinterpret_cast<sockaddr*>(&data), sizeof data) == 0) {
                    char buffer[4096];
                    ssize_t n = 0;
                    // The client marks the end of the file by closing the data connection, so
                    // reading goes on until recv() returns 0 or fails.
                    while ((n = ::recv(d, buffer, sizeof buffer, 0)) > 0)
                        content.append(buffer, static_cast<size_t>(n));
                }
                ::close(d);
                {
                    std::lock_guard<std::mutex> g(m_mutex);
                    // Filed under the argument as it was sent, and before the 226 reply, so the
                    // upload is on record by the time the client hears of success.
                    m_stored[arg] = content;
                }
                send(fd, "226 stored\r\n");
            } else if (verb == "QUIT") {
                send(fd, "221 bye\r\n");
                return;
            } else
                send(fd, "502 no\r\n");
        }
    }

    std::vector<std::string> m_folders;
    std::vector<std::string> m_commands;
    std::map<std::string, std::string> m_stored;
};

}  // namespace

class FormSubmitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_payload = m_dir.filePath(QStringLiteral("payload.fdf"));
        QFile f(m_payload);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is flushed and closed when f goes out of scope at the end of SetUp(), before a
        // test body reads it.
        f.write(m_content.data(), static_cast<qint64>(m_content.size()));
    }
    // rest has to bring its own leading slash, as nothing is put between it and the port.
    QString local(int port, const QString& rest) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(rest);
    }

    QTemporaryDir m_dir;
    QString m_payload;
    // 9 + 9000 + 4 = 9013 bytes, more than twice the FTP responder's buffer of 4096, so receiving
    // it takes several reads.
    std::string m_content = std::string("%FDF-1.2\n") + std::string(9000, 'x') + "\nend";
    qx::platform::ScriptedPrompter m_prompts;
    // Declared after m_prompts and therefore destroyed before it, so it does not outlive the
    // prompter it points to.
    qx::platform::ScopedPrompter m_scopedPrompts {&m_prompts};
};

TEST_F(FormSubmitTest, HttpPostsTheFileAsTheBody)
{
    HttpServer server({httpAnswer(200, "text/html", "thanks")});
    QByteArray response;
    int service = 0;
    EXPECT_EQ(SubmitFormFile(m_payload,
                  local(server.port(), QStringLiteral("/in/form.cgi?a=1#FDF")), response, &service),
        1);
    EXPECT_EQ(service, kSubmitServiceHttp);
    // The body of an HTML answer is not handed back, although the submission succeeded.
    EXPECT_TRUE(response.isEmpty());
    const std::vector<HttpRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const HttpRequest& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    // The query is part of the request; the fragment stays behind.
    EXPECT_EQ(r.path, "/in/form.cgi?a=1");
    EXPECT_EQ(r.headers.at("content-type"), "application/vnd.fdf") << "the payload's own type";
    EXPECT_EQ(r.headers.at("content-length"), std::to_string(m_content.size()));
    EXPECT_EQ(r.headers.at("user-agent"), "QuorixPDF/1.0");
    EXPECT_EQ(r.body, m_content);
}

TEST_F(FormSubmitTest, HttpAnswersDecideTheResult)
{
    struct Case {
        std::string answer;
        int result;
        QByteArray response;
    };
    // A 302 counts as a failure and its Location is not followed, while 204 succeeds without a
    // body. The cut answer delivers 12 of its 400 announced bytes and fails in spite of its status
    // 200.
    const Case cases[] = {
        {httpAnswer(302, "text/html", "<a>moved</a>", "Location: /elsewhere\r\n"), 0, {}},
        {httpAnswer(500, "text/plain", "broken"), 0, {}},
        {httpAnswer(204, "text/plain", ""), 1, {}},
        {httpAnswer(200, "application/vnd.fdf", "%FDF-1.2 answer"), 1, "%FDF-1.2 answer"},
        // Fewer bytes than announced: the answer is not taken.
        {httpAnswer(200, "application/vnd.fdf", "%FDF-1.2 cut", {}, 400), 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.substr(0, 20));
        // A new server for each case, so the count of requests below starts at zero.
        HttpServer server({c.answer});
        QByteArray response;
        EXPECT_EQ(SubmitFormFile(
                      m_payload, local(server.port(), QStringLiteral("/f")), response, nullptr),
            c.result);
        EXPECT_EQ(response, c.response);
        // This holds for the failures too: neither the redirect nor the server error leads to a
        // second attempt.
        EXPECT_EQ(server.requests().size(), 1u);
    }
}

TEST_F(FormSubmitTest, CredentialsAreAskedForAndTheRequestSentAgain)
{
    const std::string challenge =
        httpAnswer(401, "text/html", "who?", "WWW-Authenticate: Basic realm=\"forms\"\r\n");
    {
        HttpServer server({challenge, httpAnswer(200, "text/html", "ok")});
        // Scripted ahead, because the prompt comes up inside SubmitFormFile() with no user there
        // to answer it.
        m_prompts.answerCredentials(QStringLiteral("ann"), QStringLiteral("pw"));
        QByteArray response;
        EXPECT_EQ(SubmitFormFile(
                      m_payload, local(server.port(), QStringLiteral("/f")), response, nullptr),
            1);
        const std::vector<HttpRequest> requests = server.requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].headers.at("authorization"), "Basic YW5uOnB3");
        // The second request has to carry the whole file again, not just what the refused one left
        // unread.
        EXPECT_EQ(requests[1].body, m_content);
        ASSERT_EQ(m_prompts.count(PromptKind::Credentials), 1);
        EXPECT_EQ(m_prompts.last().text, QStringLiteral("127.0.0.1"));
    }
    // Cancel keeps the refusal.
    HttpServer server({challenge});
    // Drops what the first part recorded, so the script for the second part starts afresh.
    m_prompts.clear();
    m_prompts.answerCancel(PromptKind::Credentials);
    QByteArray response;
    EXPECT_EQ(
        SubmitFormFile(m_payload, local(server.port(), QStringLiteral("/f")), response, nullptr),
        0);
    // The server would have answered a retry with the same challenge, so a second request would
    // show up here.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(FormSubmitTest, FtpUploadsInBinaryActiveMode)
{
    FtpResponder ftp({"/incoming"});
    int service = 0;
    QByteArray response;
    EXPECT_EQ(
        SubmitFormFile(m_payload, QStringLiteral("ftp://127.0.0.1:%1/incoming").arg(ftp.port()),
            response, &service),
        1);
    EXPECT_EQ(service, kSubmitServiceFtp);
    const auto stored = ftp.stored();
    // The folder in the address passed CWD, so the payload's own file name is appended to it.
    ASSERT_EQ(stored.count("/incoming/payload.fdf"), 1u);
    EXPECT_EQ(stored.at("/incoming/payload.fdf"), m_content);
    bool binary = false, active = false, passive = false;
    for (const std::string& c : ftp.commands()) {
        binary |= c == "TYPE I";
        // Either command will do, as both have the server connect back to the client.
        active |= c.rfind("EPRT", 0) == 0 || c.rfind("PORT", 0) == 0;
        passive |= c.rfind("PASV", 0) == 0 || c.rfind("EPSV", 0) == 0;
    }
    EXPECT_TRUE(binary);
    EXPECT_TRUE(active);
    EXPECT_FALSE(passive);

    // Neither the object path nor the address's file name is a folder: nothing is stored.
    FtpResponder refusing({});
    // With an empty folder list, every CWD is answered with 550.
    EXPECT_EQ(SubmitFormFile(m_payload,
                  QStringLiteral("ftp://127.0.0.1:%1/incoming/x.fdf").arg(refusing.port()),
                  response, nullptr),
        0);
    EXPECT_TRUE(refusing.stored().empty());
    int cwd = 0;
    // The full path and the file name alone must each have been tried as a folder. Every match
    // adds 1, which makes 2.
    for (const std::string& c : refusing.commands())
        cwd += c == "CWD /incoming/x.fdf" || c == "CWD x.fdf";
    EXPECT_EQ(cwd, 2);
}

TEST_F(FormSubmitTest, FileTargetsAreConfirmedFirst)
{
    const QString folder = m_dir.filePath(QStringLiteral("target"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString url = QUrl::fromLocalFile(folder).toString();
    QByteArray response;
    int service = 0;

    // Cancel: nothing is written.
    m_prompts.answerCancel(PromptKind::SaveFile);
    EXPECT_EQ(SubmitFormFile(m_payload, url, response, &service), 0);
    EXPECT_EQ(service, kSubmitServiceFile);
    ASSERT_EQ(m_prompts.count(PromptKind::SaveFile), 1);
    // The prompt has to start from the folder in the address and suggest the payload's own name.
    EXPECT_EQ(m_prompts.last().folder, folder);
    EXPECT_EQ(m_prompts.last().fileName, QStringLiteral("payload.fdf"));
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("payload.fdf"))));

    // The folder the user confirms receives the payload under its own name.
    m_prompts.answerSaveFile(folder);
    EXPECT_EQ(SubmitFormFile(m_payload, url, response, &service), 1);
    QFile copied(QDir(folder).filePath(QStringLiteral("payload.fdf")));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll().toStdString(), m_content);
}

TEST_F(FormSubmitTest, MailAndUnknownAddressesSendNothing)
{
    QByteArray response;
    int service = 0;
    EXPECT_EQ(SubmitFormFile(
                  m_payload, QStringLiteral("mailto:a@x.org?subject=Form"), response, &service),
        0);
    EXPECT_EQ(service, kSubmitServiceMail);
    for (const char* address : {"gopher://x.org/f", "javascript:alert(1)", "nothing"}) {
        // Set to something other than 0 before each call, so the 0 checked below must have been
        // written by that call.
        service = 7;
        EXPECT_EQ(SubmitFormFile(m_payload, QString::fromUtf8(address), response, &service), 0);
        EXPECT_EQ(service, 0) << address;
    }
    // The payload must be a file.
    EXPECT_EQ(
        SubmitFormFile(m_dir.path(), QStringLiteral("http://127.0.0.1:1/"), response, &service), 0);
    // Covers all the calls above: none of them may ask the user anything.
    EXPECT_EQ(m_prompts.count(), 0);
}

TEST_F(FormSubmitTest, CopyFileToPathTargets)
{
    const QString folder = m_dir.filePath(QStringLiteral("copies"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // When the target is an existing folder, the third argument names the copy inside it.
    EXPECT_EQ(CopyFileToPath(m_payload, folder, QStringLiteral("data.fdf")), 1);
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("data.fdf"))));
    const QString named = QDir(folder).filePath(QStringLiteral("named.fdf"));
    QFile old(named);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    // Closed before the copy, so the old content is on disk and really has to be replaced.
    old.close();
    // Here the target is a file path, so the name in the third argument plays no part and the file
    // is overwritten.
    EXPECT_EQ(CopyFileToPath(m_payload, named, QStringLiteral("data.fdf")), 1);
    EXPECT_EQ(QFileInfo(named).size(), static_cast<qint64>(m_content.size()));
    // The same file is left alone.
    EXPECT_EQ(CopyFileToPath(m_payload, m_payload, QStringLiteral("payload.fdf")), 1);
    // Opening the target for writing without noticing that it is also the source would empty the
    // payload; an unchanged size rules that out.
    EXPECT_EQ(QFileInfo(m_payload).size(), static_cast<qint64>(m_content.size()));
    EXPECT_EQ(CopyFileToPath(m_dir.filePath(QStringLiteral("missing")), named, {}), 0);
}

TEST(PercentDecodeTest, Escapes)
{
    // An escape takes one or two hex digits, so the %4 at the end gives character 4. A percent
    // sign with no hex digit after it stays, which turns %%41 into %A. Each escape becomes one
    // character of that value; bytes are not joined into UTF-8 sequences.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("%41%4"), QStringLiteral("A") + QChar(4)},
        {QStringLiteral("%G"), QStringLiteral("%G")},
        {QStringLiteral("a%20b%2fc"), QStringLiteral("a b/c")},
        {QStringLiteral("100%"), QStringLiteral("100%")},
        {QStringLiteral("%%41"), QStringLiteral("%A")},
        {QStringLiteral("%e9t%C3"), QString(QChar(0xE9)) + QStringLiteral("t") + QChar(0xC3)},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(PercentDecode(in), out) << in.toStdString();
}

TEST_F(FormSubmitTest, TheHostHandsSubmissionsToTheTransport)
{
    CPE_AppImpl app;
    InstallFormSubmitTransport(&app);
    thePreferences().webAccessMode = 3;
    thePreferences().webAccessSites.clear();
    HttpServer server({httpAnswer(200, "text/html", "ok")});
    QByteArray serviceName;
    EXPECT_EQ(app.SubmitToURL(local(server.port(), QStringLiteral("/host#FDF")), m_payload.toUtf8(),
                  serviceName, 0),
        1);
    // The host reports the service as a name, where SubmitFormFile() gives a number.
    EXPECT_EQ(serviceName, QByteArray("HTTP"));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/host");

    // Mail allowed by the user still sends nothing.
    thePreferences().documentActionRestriction = 0;
    m_prompts.answerMessageBox(qx::platform::IDYES);
    EXPECT_EQ(app.SubmitToURL(
                  QStringLiteral("mailto:a@x.org?subject=Hi"), m_payload.toUtf8(), serviceName, 0),
        0);
    EXPECT_EQ(serviceName, QByteArray("Mailto"));
    // Set back by hand: the preferences are reached through a free function and do not belong to
    // app, so the change could carry over into later tests.
    thePreferences().documentActionRestriction = 1;
}
