#include "testsupport/UpdateKeys.h"

#include "core/UpdateSignature.h"
#include "testsupport/TempRoot.h"

#include <QFile>
#include <QProcess>
#include <cstdlib>

namespace {

QByteArray Openssl(const QStringList& args) {
    QProcess p;
    p.start("openssl", args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qFatal("openssl %s failed: %s", qPrintable(args.join(' ')), p.readAllStandardError().constData());
    }
    return p.readAllStandardOutput();
}

}  // namespace

const UpdateKeys& UpdateKeys::Get() {
    static const UpdateKeys keys;
    return keys;
}

UpdateKeys::UpdateKeys() {
    Openssl({"genpkey", "-algorithm", "ED25519", "-out", Private(kUpdate)});
    Openssl({"genpkey", "-algorithm", "ED25519", "-out", Private(kOther)});
    Openssl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", Private(kEc)});
}

QString UpdateKeys::Private(Key key) const {
    static const char* const names[] = {"update.pem", "other.pem", "ec.pem"};
    return dir_.path() + '/' + names[key];
}

QString UpdateKeys::PrivatePemPath() const { return Private(kUpdate); }

QByteArray UpdateKeys::PublicPem(Key key) const { return Openssl({"pkey", "-in", Private(key), "-pubout"}); }

QByteArray UpdateKeys::Sign(const QByteArray& data, Key key) const {
    const QString in = dir_.path() + "/message";
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size()) qFatal("cannot write %s", qPrintable(in));
    f.close();
    return Openssl({"pkeyutl", "-sign", "-inkey", Private(key), "-rawin", "-in", in});
}

void UpdateKeys::Install(const TempRoot& root, Key key) const {
    root.write(UpdateSignature::kKeyPath, PublicPem(key));
}
