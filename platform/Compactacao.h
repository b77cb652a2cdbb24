#pragma once
// zlib inflate with a size cap, and the members of a ZIP archive (stored or deflated).
// Failures throw EDAZuException "Erro ao descompactar documento: <reason>".
#include <QByteArray>
#include <QString>

#include <QList>

#include <optional>

namespace platform {

// The data as one gzip stream (zlib, best compression). Throws EDAZuException on a zlib failure.
QByteArray CompactarGzip(const QByteArray &dados);

// windowBits: 15 + 16 gzip, 15 zlib, -15 raw deflate. More than `limite` bytes out is an error.
QByteArray Inflar(const QByteArray &dados, int windowBits, qsizetype limite);

// The member whose local header starts the data (the sizes read from that header).
QByteArray MembroZipLocal(const QByteArray &zip, qsizetype limite);

// The member of that name, found through the archive's central directory; nothing when there is none.
std::optional<QByteArray> MembroZip(const QByteArray &zip, const QString &nome, qsizetype limite);

struct MembroArquivoZip {
    QString nome;     // as stored (forward slashes)
    bool pasta = false;
    QByteArray dados;
};
// Every member, in the central directory's order; more than `limite` bytes out in all is an error.
QList<MembroArquivoZip> MembrosZip(const QByteArray &zip, qsizetype limite);

} // namespace platform
