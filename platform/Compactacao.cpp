/*
 * Writes gzip data and reads ZIP archives held in memory, leaving the deflate work to zlib.
 * MembroZip and MembrosZip walk the central directory through percorreZip and pass the entries
 * they want to dadosMembro, while MembroZipLocal reads only the local header at the start of the
 * archive. dadosMembro copies stored data or hands deflated data to Inflar. Each extraction
 * carries a `limite` on the bytes it may produce, and reading errors raise EDAZuException through
 * falhaZip.
 */
#include "platform/Compactacao.h"

#include "platform/Excecao.h"

#include <zlib.h>

#include <cstring>
#include <functional>

namespace platform {

namespace {

[[noreturn]] void falhaZip(const QString &motivo)
{
    throw EDAZuException(QStringLiteral("Erro ao descompactar documento: ") + motivo);
}

// Reads little-endian whatever the machine: bytes 50 4B 03 04 give 0x04034b50. The quint8 cast
// keeps bytes above 0x7F from being sign-extended.
quint32 le32(const QByteArray &d, qsizetype p)
{
    if (p < 0 || p + 4 > d.size())
        falhaZip(QStringLiteral("arquivo ZIP incompleto"));
    const auto b = [&](qsizetype i) { return quint32(quint8(d.at(p + i))); };
    return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

quint16 le16(const QByteArray &d, qsizetype p)
{
    if (p < 0 || p + 2 > d.size())
        falhaZip(QStringLiteral("arquivo ZIP incompleto"));
    return quint16(quint8(d.at(p)) | (quint8(d.at(p + 1)) << 8));
}

// The data of a member from its local header at `inicio`, given its method and compressed size.
QByteArray dadosMembro(const QByteArray &zip, qsizetype inicio, quint16 metodo, qsizetype compactado, qsizetype limite)
{
    if (le32(zip, inicio) != 0x04034b50)
        falhaZip(QStringLiteral("arquivo ZIP inválido"));
    // The data follows 30 fixed bytes, the name and the extra field: an 8-byte name without extra
    // puts it at inicio + 38. The lengths come from the local header because its extra field may
    // differ from the directory's.
    const qsizetype dados = inicio + 30 + le16(zip, inicio + 26) + le16(zip, inicio + 28);
    if (dados > zip.size())
        falhaZip(QStringLiteral("arquivo ZIP incompleto"));
    // An unknown size (-1), or one past the end, becomes everything up to the end of the archive.
    if (compactado < 0 || dados + compactado > zip.size())
        compactado = zip.size() - dados;
    if (metodo == 0) {
        if (compactado > limite)
            falhaZip(QStringLiteral("documento maior que o limite de %1 bytes").arg(limite));
        return zip.mid(dados, compactado);
    }
    // Negative window bits mean raw deflate: ZIP members have no zlib header or checksum trailer.
    if (metodo == 8)
        return Inflar(zip.mid(dados, compactado), -15, limite);
    falhaZip(QStringLiteral("método de compressão ZIP não suportado"));
}

} // namespace

QByteArray CompactarGzip(const QByteArray &dados)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    // Adding 16 to the window bits makes zlib write a gzip header and trailer.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EDAZuException(QStringLiteral("Erro ao compactar documento: zlib não iniciou"));
    // deflateBound gives the worst-case size, so one deflate call with Z_FINISH can complete; the
    // buffer is cut to the bytes written afterwards.
    QByteArray saida(qsizetype(deflateBound(&z, uLong(dados.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(dados.constData()));
    z.avail_in = uInt(dados.size());
    z.next_out = reinterpret_cast<Bytef *>(saida.data());
    z.avail_out = uInt(saida.size());
    const int r = deflate(&z, Z_FINISH);
    const qsizetype escritos = qsizetype(z.total_out);
    deflateEnd(&z);
    if (r != Z_STREAM_END)
        throw EDAZuException(QStringLiteral("Erro ao compactar documento: código zlib %1").arg(r));
    saida.truncate(escritos);
    return saida;
}

// windowBits selects the expected wrapper as in zlib: -15 for raw deflate, 15 + 16 for gzip.
QByteArray Inflar(const QByteArray &dados, int windowBits, qsizetype limite)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit2(&z, windowBits) != Z_OK)
        falhaZip(QStringLiteral("zlib"));
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(dados.constData()));
    z.avail_in = uInt(dados.size());
    QByteArray saida;
    char bloco[16384];
    int r = Z_OK;
    do {
        z.next_out = reinterpret_cast<Bytef *>(bloco);
        z.avail_out = sizeof bloco;
        r = inflate(&z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END) {
            // falhaZip throws and z_stream has no destructor, so each failure path must free the
            // stream first.
            inflateEnd(&z);
            falhaZip(QStringLiteral("dados corrompidos"));
        }
        saida.append(bloco, qsizetype(sizeof bloco - z.avail_out));
        // Tested after every block, so a small input that expands enormously stops at most 16384
        // bytes past the limit.
        if (saida.size() > limite) {
            inflateEnd(&z);
            falhaZip(QStringLiteral("documento maior que o limite de %1 bytes").arg(limite));
        }
        // With the input used up and room left in the block, no more output can come: the stream
        // was cut short. A full block only means another round is needed.
        if (r != Z_STREAM_END && z.avail_in == 0 && z.avail_out != 0) {
            inflateEnd(&z);
            falhaZip(QStringLiteral("dados incompletos"));
        }
    } while (r != Z_STREAM_END);
    inflateEnd(&z);
    return saida;
}

QByteArray MembroZipLocal(const QByteArray &zip, qsizetype limite)
{
    if (zip.size() < 30)
        falhaZip(QStringLiteral("arquivo ZIP incompleto"));
    const quint16 flags = le16(zip, 6);
    const quint32 tamanho = le32(zip, 18);
    // With a data descriptor (flag 3) the header carries no size: the deflate stream ends itself.
    return dadosMembro(zip, 0, le16(zip, 8), (flags & 0x08) ? -1 : qsizetype(tamanho), limite);
}

namespace {

// Walks the archive's central directory; `visita` gets each entry's name, method, compressed size and the
// offset of its local header, and returns false to stop.
void percorreZip(const QByteArray &zip,
                 const std::function<bool(const QByteArray &nome, quint16 metodo, qsizetype compactado, qsizetype local)> &visita)
{
    // The end-of-central-directory record: within the last 22 + 65535 bytes.
    qsizetype fim = -1;
    // An archive under 22 bytes never enters the loop and is refused below.
    for (qsizetype p = zip.size() - 22; p >= 0 && p >= zip.size() - 22 - 65535; --p)
        if (zip.at(p) == 'P' && le32(zip, p) == 0x06054b50) {
            fim = p;
            break;
        }
    if (fim < 0)
        falhaZip(QStringLiteral("arquivo ZIP inválido"));
    const int entradas = le16(zip, fim + 10);
    qsizetype p = le32(zip, fim + 16);
    for (int i = 0; i < entradas; ++i) {
        if (p + 46 > zip.size() || le32(zip, p) != 0x02014b50)
            falhaZip(QStringLiteral("arquivo ZIP inválido"));
        const quint16 metodo = le16(zip, p + 10);
        const quint32 compactado = le32(zip, p + 20);
        const quint16 n = le16(zip, p + 28), extra = le16(zip, p + 30), comentario = le16(zip, p + 32);
        const quint32 local = le32(zip, p + 42);
        if (p + 46 + n > zip.size())
            falhaZip(QStringLiteral("arquivo ZIP incompleto"));
        if (!visita(zip.mid(p + 46, n), metodo, qsizetype(compactado), qsizetype(local)))
            return;
        // Entries vary in length: an 8-byte name without extra or comment advances 54 bytes.
        p += 46 + n + extra + comentario;
    }
}

} // namespace

// Names are compared as exact UTF-8 bytes, case included. The first match ends the walk; with
// none, the result is empty and not an error.
std::optional<QByteArray> MembroZip(const QByteArray &zip, const QString &nome, qsizetype limite)
{
    const QByteArray procurado = nome.toUtf8();
    std::optional<QByteArray> achado;
    percorreZip(zip, [&](const QByteArray &n, quint16 metodo, qsizetype compactado, qsizetype local) {
        if (n != procurado)
            return true;
        achado = dadosMembro(zip, local, metodo, compactado, limite);
        return false;
    });
    return achado;
}

QList<MembroArquivoZip> MembrosZip(const QByteArray &zip, qsizetype limite)
{
    QList<MembroArquivoZip> membros;
    qsizetype total = 0;
    percorreZip(zip, [&](const QByteArray &n, quint16 metodo, qsizetype compactado, qsizetype local) {
        MembroArquivoZip m;
        m.nome = QString::fromUtf8(n);
        m.pasta = n.endsWith('/');
        if (!m.pasta) {
            // The limit covers all members together: with a limit of 100 and 60 bytes already
            // read, the next may produce 40.
            m.dados = dadosMembro(zip, local, metodo, compactado, limite - total);
            total += m.dados.size();
        }
        membros << m;
        return true;
    });
    return membros;
}

} // namespace platform
