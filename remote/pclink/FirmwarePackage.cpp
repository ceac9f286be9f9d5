/*
 * Unpacks a gzip-compressed tar archive into one folder in stages that build on each other. Unpack
 * reads the file, Gunzip inflates it wholly into memory, and Members walks the tar headers and
 * lists where the data of its members lies, stopping at the first header it refuses. The old
 * folder is removed only after the entire list has passed, so a refused archive leaves it as it
 * was. The list holds offsets into the unpacked bytes, which must therefore stay alive and
 * unchanged until the last file is written.
 */
#include "remote/pclink/FirmwarePackage.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace FirmwarePackage {
namespace {

constexpr int kBlock = 512;

// An octal number field of a tar header; -1 when it is not one.
qint64 Octal(const char* field, int width) {
    // Leading blanks are skipped, then digits are taken: "00000001750" gives 1 * 512 + 7 * 64 + 5
    // * 8 = 1000.
    qint64 v = 0;
    int i = 0;
    while (i < width && field[i] == ' ') ++i;
    bool digits = false;
    for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) {
        v = v * 8 + (field[i] - '0');
        // Ends at the digit that passes kMaxBytes (268435456), so sums of offset and size stay far
        // from overflow.
        if (v > kMaxBytes) return -1;
        digits = true;
    }
    for (; i < width; ++i)
        if (field[i] != ' ' && field[i] != '\0') return -1;
    return digits ? v : -1;
}

// A name that fills its field has no closing NUL, so the width bounds the length.
QString Field(const char* field, int width) { return QLatin1String(field, int(strnlen(field, size_t(width)))); }

bool ChecksumOk(const unsigned char* h) {
    const qint64 stored = Octal(reinterpret_cast<const char*>(h) + 148, 8);
    unsigned sum = 0;
    // The checksum field itself, bytes 148 to 155, counts as eight blanks in the sum it stores.
    for (int i = 0; i < kBlock; ++i) sum += (i >= 148 && i < 156) ? ' ' : h[i];
    return stored == qint64(sum);
}

// The member's path, relative and without "./"; empty when it may not be written.
QString Inside(QString path, const QString& folder) {
    while (path.startsWith("./")) path.remove(0, 2);
    while (path.endsWith('/')) path.chop(1);
    if (path.isEmpty() || path.startsWith('/')) return {};
    const QStringList parts = path.split('/');
    for (const QString& p : parts)
        if (p.isEmpty() || p == "." || p == "..") return {};
    // The first path part has to equal the folder's name exactly, case included.
    if (parts.first() != folder) return {};
    return path;
}

bool WriteAll(int fd, const char* p, qint64 n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, size_t(std::min<qint64>(n, 1 << 20)));
        // A short write is continued from where it stopped, and an interrupted one is repeated.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= w;
    }
    return true;
}

}  // namespace

bool Gunzip(const QByteArray& gz, QByteArray& out) {
    out.clear();
    z_stream z{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer, so a bare zlib
    // stream fails.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.constData()));
    z.avail_in = uInt(gz.size());
    char buf[1 << 16];
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        r = inflate(&z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END) break;
        const qint64 n = qint64(sizeof buf - z.avail_out);
        // Tested before the append, so out does not grow past the limit even for input that
        // inflates enormously.
        if (out.size() + n > kMaxBytes) {
            r = Z_MEM_ERROR;
            break;
        }
        out.append(buf, int(n));
        if (r == Z_OK && n == 0 && z.avail_in == 0) break;  // input ended inside the stream
    }
    inflateEnd(&z);
    if (r != Z_STREAM_END) out.clear();
    return r == Z_STREAM_END;
}

Result Members(const QByteArray& tar, const QString& folder, std::vector<Member>& out) {
    out.clear();
    const auto* base = reinterpret_cast<const unsigned char*>(tar.constData());
    const qint64 size = tar.size();
    qint64 at = 0;
    while (true) {
        if (at + kBlock > size) return kNotTar;  // no end marker
        const unsigned char* h = base + at;
        bool zero = true;
        for (int i = 0; i < kBlock && zero; ++i) zero = h[i] == 0;
        if (zero) break;
        if (!ChecksumOk(h)) return kNotTar;
        const char* c = reinterpret_cast<const char*>(h);
        QString path = Field(c, 100);
        if (std::memcmp(c + 257, "ustar", 5) == 0) {
            const QString prefix = Field(c + 345, 155);
            if (!prefix.isEmpty()) path = prefix + "/" + path;
        }
        const char type = c[156];
        const qint64 len = Octal(c + 124, 12);
        // Data that would run past the archive's end is caught here, so later reads at offset and
        // size stay inside tar.
        if (len < 0 || at + kBlock + len > size) return kNotTar;
        Member m;
        m.path = Inside(path, folder);
        m.offset = at + kBlock;
        m.size = len;
        if (type == '5')
            m.folder = true;
        else if (type != '0' && type != '\0')
            return kRefusedMember;  // links, devices, FIFOs, long-name and extended headers
        if (m.path.isEmpty() || (m.folder && len != 0)) return kRefusedMember;
        out.push_back(m);
        // Data is padded to whole blocks: a length of 1000 takes 2 blocks, so at moves on by 512 +
        // 1024 = 1536.
        at += kBlock + (len + kBlock - 1) / kBlock * kBlock;
    }
    return kUnpacked;
}

Result Unpack(const QString& gzPath, const QString& hostParent, const QString& folder) {
    QFile file(gzPath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBytes) return kNotGzip;
    QByteArray tar;
    if (!Gunzip(file.readAll(), tar)) return kNotGzip;
    std::vector<Member> members;
    const Result r = Members(tar, folder, members);
    if (r != kUnpacked) return r;

    QDir(hostParent + "/" + folder).removeRecursively();
    // This mkdir also fails when the removal left the folder behind, so files are not mixed with
    // old ones.
    if (::mkdir(QFile::encodeName(hostParent + "/" + folder).constData(), 0755) != 0) return kWriteFailed;
    for (const Member& m : members) {
        const QByteArray path = QFile::encodeName(hostParent + "/" + m.path);
        // Folders of the package are made as they come; nothing else exists
        // in the fresh folder, so no link can be met on the way.
        const int slash = m.path.lastIndexOf('/');
        if (slash > 0 && !QDir().mkpath(hostParent + "/" + m.path.left(slash))) return kWriteFailed;
        if (m.folder) {
            // The folder may exist already, made by mkpath for an earlier member inside it.
            if (::mkdir(path.constData(), 0755) != 0 && errno != EEXIST) return kWriteFailed;
            continue;
        }
        // O_EXCL makes a second member of the same path fail instead of overwriting the first.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) return kWriteFailed;
        const bool ok = WriteAll(fd, tar.constData() + m.offset, m.size);
        ::close(fd);
        if (!ok) return kWriteFailed;
    }
    return kUnpacked;
}

}  // namespace FirmwarePackage
