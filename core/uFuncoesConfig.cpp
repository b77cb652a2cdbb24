/*
 * Keeps settings in a packet file with one row per key and one column per kind of value. Each call
 * loads the file again, and a write saves the whole packet back. Readers fall back to the caller's
 * default when the file or key is missing, but writers throw without a file, so CriaArquivoConfig
 * must run first. Secrets share the text column, passing through SecretBox on the way.
 */
#include "core/uFuncoesConfig.h"

#include "platform/SecretBox.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace core {

namespace {

const QString NOME = QStringLiteral("NOME");
const QString NUMERO = QStringLiteral("NUMERO");
const QString TEXTO = QStringLiteral("TEXTO");
const QString LOGICO = QStringLiteral("LOGICO");

// The key's row value, or an invalid variant when the file or the row is missing.
QVariant ler(const QString &campo, const QString &caminho, const QString &coluna, bool *achou)
{
    *achou = false;
    if (!QFileInfo::exists(caminho))
        return {};
    const DataPacket p = DataPacket::carregar(caminho);
    // Keys are stored upper-cased, so lookups must be too.
    const int row = p.locate(NOME, campo.toUpper());
    if (row < 0)
        return {};
    *achou = true;
    // achou reports the row, not the cell: a key that exists with this column empty does not fall
    // back to the default.
    return p.value(row, coluna);
}

void gravar(const QString &campo, const QString &caminho, const QString &coluna, const QVariant &valor)
{
    if (!QFileInfo::exists(caminho))
        throw PacketError(QStringLiteral("No fields defined"));
    DataPacket p = DataPacket::carregar(caminho);
    const QString chave = campo.toUpper();
    int row = p.locate(NOME, chave);
    // A new row starts all null; an existing one keeps its other columns.
    if (row < 0) {
        row = p.appendNull();
        p.setValue(row, NOME, chave);
    }
    p.setValue(row, coluna, valor);
    p.salvar(caminho);
}

} // namespace

QVector<CampoPacket> camposConfig()
{
    // Integers share the NUMERO column as doubles, which hold every int exactly.
    return {{NOME, TipoCampo::String, 50, 0},
            {NUMERO, TipoCampo::Float, 0, 0},
            {TEXTO, TipoCampo::String, 500, 0},
            {LOGICO, TipoCampo::Boolean, 0, 0},
            {QStringLiteral("DATA"), TipoCampo::DateTime, 0, 0}};
}

DataPacket novoPacketConfig()
{
    return DataPacket(camposConfig());
}

// Rounds before the range test, so 2147483647.4 still fits. In the default rounding mode halves go
// to the even number: 2.5 gives 2 and 3.5 gives 4. The test must precede the cast, which is
// undefined for NaN or out-of-range values.
int numeroParaInteiro(double numero)
{
    const double r = std::nearbyint(numero);
    if (!std::isfinite(r) || r > std::numeric_limits<int>::max() || r < std::numeric_limits<int>::min())
        throw PacketError(QStringLiteral("O valor %1 não é um inteiro válido.").arg(numero));
    return int(r);
}

QString LerStringConfig(const QString &Campo, const QString &CaminhoXML, const QString &Default)
{
    bool achou;
    const QVariant v = ler(Campo, CaminhoXML, TEXTO, &achou);
    return achou ? v.toString() : Default;
}

int LerIntegerConfig(const QString &Campo, const QString &CaminhoXML, int Default)
{
    bool achou;
    const QVariant v = ler(Campo, CaminhoXML, NUMERO, &achou);
    return achou ? numeroParaInteiro(v.toDouble()) : Default;
}

double LerFloatConfig(const QString &Campo, const QString &CaminhoXML, double Default)
{
    bool achou;
    const QVariant v = ler(Campo, CaminhoXML, NUMERO, &achou);
    return achou ? v.toDouble() : Default;
}

bool LerBooleanConfig(const QString &Campo, const QString &CaminhoXML, bool Default)
{
    bool achou;
    const QVariant v = ler(Campo, CaminhoXML, LOGICO, &achou);
    return achou ? v.toBool() : Default;
}

void GravaStringConfig(const QString &Campo, const QString &Valor, const QString &CaminhoXML)
{
    // A blank value falls through to removing the key's whole row, so later reads return their
    // default.
    if (!Valor.trimmed().isEmpty()) {
        gravar(Campo, CaminhoXML, TEXTO, Valor);
        return;
    }
    if (!QFileInfo::exists(CaminhoXML))
        throw PacketError(QStringLiteral("No fields defined"));
    DataPacket p = DataPacket::carregar(CaminhoXML);
    const int row = p.locate(NOME, Campo.toUpper());
    if (row >= 0)
        p.removeRow(row);
    p.salvar(CaminhoXML);
}

void GravaIntegerConfig(const QString &Campo, int Valor, const QString &CaminhoXML)
{
    gravar(Campo, CaminhoXML, NUMERO, double(Valor));
}

void GravaBooelanConfig(const QString &Campo, bool Valor, const QString &CaminhoXML)
{
    gravar(Campo, CaminhoXML, LOGICO, Valor);
}

QString LerStringConfigSegredo(const QString &Campo, const QString &CaminhoXML, const QString &Default)
{
    bool achou;
    const QString guardado = ler(Campo, CaminhoXML, TEXTO, &achou).toString();
    if (!achou)
        return Default;
    QString valor;
    try {
        valor = platform::SecretBox::machine().unprotect(guardado);
    } catch (const platform::SecretError &) {
        // A value that cannot be decrypted is treated like a missing one.
        return Default;
    }
    // A value still stored in plain text is rewritten protected on its first read, so this read
    // can change the file. Blank values are skipped, since writing one would delete the row.
    if (!guardado.trimmed().isEmpty() && !platform::SecretBox::isProtected(guardado))
        GravaStringConfigSegredo(Campo, valor, CaminhoXML);
    return valor;
}

void GravaStringConfigSegredo(const QString &Campo, const QString &Valor, const QString &CaminhoXML)
{
    // Blank text is passed on unencrypted so that GravaStringConfig sees it as blank and removes
    // the key.
    GravaStringConfig(Campo, Valor.trimmed().isEmpty() ? QString() : platform::SecretBox::machine().protect(Valor), CaminhoXML);
}

void CriaArquivoConfig(const QString &CaminhoXML)
{
    // An existing file is left untouched, so repeated calls keep the settings.
    if (QFileInfo::exists(CaminhoXML))
        return;
    QDir().mkpath(QFileInfo(CaminhoXML).absolutePath());
    novoPacketConfig().salvar(CaminhoXML);
}

} // namespace core
