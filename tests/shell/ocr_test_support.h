// Test helpers for the OCR add-on: a small HTTP server on 127.0.0.1 run on its own thread, a
// signing key, and archives made with libarchive.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <archive.h>
#include <archive_entry.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qx::test {

// Serves one body for every path (the signature for paths with "file=sig"). Ranges "bytes=N-"
// are answered with 206 unless `ignoreRange`; a start at or past the end with 416.
class AddonServer {
public:
    // The serving thread reads these fields without the mutex, so change them only while no
    // request is being answered.
    QByteArray body;
    QByteArray signature;
    int status = 200;          // other than 200: this status, no body
    bool ignoreRange = false;  // answer every request with the whole body
    qint64 cutAfter = -1;      // close the connection after this many body bytes

    AddonServer()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // The port stays 0, so the system picks a free one; getsockname then reads back which.
        // Several servers can therefore run side by side.
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        ::listen(m_socket, 8);
        // Started last, once the socket is listening and the port is known.
        m_thread = std::thread([this] { serve(); });
    }
    ~AddonServer()
    {
        // The order matters. The flag is set before Release takes the mutex, so a held thread
        // cannot miss the wake-up, and shutting the socket down ends a blocked accept. Only then
        // can the join finish.
        m_stopping = true;
        Release();
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        m_thread.join();
    }

    // While held, requests are read and recorded but not answered.
    void Hold()
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void Release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        // Notifies after the lock is given up, so the woken thread can take it at once.
        m_gate.notify_all();
    }

    QString Url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    QList<QByteArray> Requests()
    {
        // Returns a copy taken under the lock, as the serving thread may be appending.
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void serve()
    {
        // Connections are served one at a time; while a request is held, further clients wait in
        // the listen queue.
        while (!m_stopping) {
            const int client = ::accept(m_socket, nullptr, nullptr);
            // Accept fails once the destructor has shut the socket down, which ends the thread.
            if (client < 0)
                return;
            QByteArray request;
            char buffer[4096];
            // Headers may arrive in pieces, so it reads on to the blank line. If the client leaves
            // early, the partial request is still recorded.
            while (!request.contains("\r\n\r\n")) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, n);
            }
            {
                std::unique_lock lock(m_mutex);
                // Recorded before the wait, so a test can see a request that has not been answered
                // yet.
                m_requests.append(request);
                // Waiting releases the mutex, which keeps Requests() and Release() usable in the
                // meantime.
                m_gate.wait(lock, [this] { return !m_held || m_stopping; });
            }
            answer(client, request);
            ::close(client);
        }
    }
    static void sendAll(int client, const QByteArray& data)
    {
        for (qsizetype sent = 0; sent < data.size();) {
            // A send may take only part of the data, so the loop continues after the bytes
            // accepted. MSG_NOSIGNAL turns a vanished client into an error instead of a signal
            // that would end the test process.
            const ssize_t n =
                ::send(client, data.constData() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += n;
        }
    }
    void answer(int client, const QByteArray& request)
    {
        const QByteArray firstLine = request.left(request.indexOf("\r\n"));
        // Looks at the request line alone, so headers cannot select the signature.
        const QByteArray data = firstLine.contains("file=sig") ? signature : body;
        if (status != 200) {
            sendAll(client,
                "HTTP/1.1 " + QByteArray::number(status) +
                    " Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        qint64 start = 0;
        // The prefix is 13 characters long: "Range: bytes=2000-" yields the text between it and
        // the dash, 2000.
        const int range = request.indexOf("Range: bytes=");
        if (range >= 0 && !ignoreRange)
            start =
                request.mid(range + 13, request.indexOf('-', range + 13) - range - 13).toLongLong();
        // The test for a positive start lets an empty body still be served with 200 when no range
        // is requested.
        if (start >= data.size() && start > 0) {
            sendAll(client,
                "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
                    QByteArray::number(data.size()) +
                    "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        // A start of 2000 in 5000 bytes gives "bytes 2000-4999/5000" and a length of 3000. A range
        // from 0 is answered as a plain 200.
        QByteArray head = start > 0 ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " +
                QByteArray::number(start) + '-' + QByteArray::number(data.size() - 1) + '/' +
                QByteArray::number(data.size()) + "\r\n"
                                    : QByteArray("HTTP/1.1 200 OK\r\n");
        // Announces the full remainder even if cutAfter shortens the payload; the mismatch is what
        // marks the response as cut.
        head += "Content-Length: " + QByteArray::number(data.size() - start) +
            "\r\nConnection: close\r\n\r\n";
        QByteArray payload = data.mid(start);
        // Counts from the start of this response, not of the body. With 0 just the headers are
        // sent.
        if (cutAfter >= 0)
            payload.truncate(cutAfter);
        sendAll(client, head + payload);
    }

    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping {false};
    // Guards m_held and m_requests.
    std::mutex m_mutex;
    std::condition_variable m_gate;
    bool m_held = false;
    QList<QByteArray> m_requests;
    std::thread m_thread;
};

// An Ed25519 key pair made for the test.
class SigningKey {
public:
    SigningKey()
    {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        // Allocates the key into m_key, which the destructor frees.
        EVP_PKEY_keygen(ctx, &m_key);
        EVP_PKEY_CTX_free(ctx);
    }
    ~SigningKey() { EVP_PKEY_free(m_key); }

    QByteArray PublicPem() const
    {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, m_key);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        // The memory still belongs to the BIO, so the bytes are copied before it is freed.
        QByteArray pem(data, size);
        BIO_free(bio);
        return pem;
    }
    QByteArray Sign(const QByteArray& data) const
    {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // No digest is named because Ed25519 does its own hashing and rejects a separate one.
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key);
        size_t size = 0;
        const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
        // The first call, without a buffer, only asks for the signature size; the second one
        // signs. Ed25519 needs the whole message in one call.
        EVP_DigestSign(ctx, nullptr, &size, bytes, data.size());
        QByteArray signature(static_cast<qsizetype>(size), '\0');
        EVP_DigestSign(
            ctx, reinterpret_cast<unsigned char*>(signature.data()), &size, bytes, data.size());
        EVP_MD_CTX_free(ctx);
        return signature;
    }

private:
    EVP_PKEY* m_key = nullptr;
};

// Tests fill this by position: path, data, folder, symlink. The path is not copied, so it must
// outlive the item.
struct ArchiveItem {
    const char* path;
    QByteArray data;  // a folder when `folder`
    bool folder = false;
    bool symlink = false;  // data is the link target
};

// A 7z archive of the items, in memory.
inline QByteArray MakeArchive(const std::vector<ArchiveItem>& items)
{
    archive* a = archive_write_new();
    archive_write_set_format_7zip(a);
    // The finished archive must fit into this 1 MiB buffer.
    std::vector<char> buffer(1 << 20);
    size_t used = 0;
    archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
    for (const ArchiveItem& item : items) {
        archive_entry* entry = archive_entry_new();
        // Stored as given, including ".." and a leading slash, so tests can make entries that
        // point outside the target folder.
        archive_entry_set_pathname(entry, item.path);
        if (item.folder) {
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
        } else if (item.symlink) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, item.data.constData());
            archive_entry_set_perm(entry, 0777);
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            // The size must be known before the header is written, as the writer takes no more
            // data than was declared.
            archive_entry_set_size(entry, item.data.size());
        }
        archive_write_header(a, entry);
        if (!item.folder && !item.symlink)
            archive_write_data(a, item.data.constData(), item.data.size());
        archive_entry_free(entry);
    }
    // Closing writes the end of the archive, so `used` is final only after this.
    archive_write_close(a);
    archive_write_free(a);
    return QByteArray(buffer.data(), static_cast<qsizetype>(used));
}

inline bool WriteFile(const QString& path, const QByteArray& data)
{
    // Does not create missing folders: the open fails and the result is false. A short write also
    // gives false.
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A missing file and an empty one both come back empty, so a comparison with non-empty text
    // also proves that the file exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace qx::test
