/*
 * Turns the bytes of a tax table into one record per usable line, plus the dates, key, version and
 * source that hold for the whole table. The bytes are decoded, cut into lines and then into
 * fields. Rates stay decimal text and are never converted to a binary number, so nothing is
 * rounded. Reading from a path only loads the bytes and then takes the same route.
 */
#include "platform/LeitorIBPT.h"

#include "platform/TextoUtil.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace platform {

namespace {

QString texto(const QByteArray &bytes)
{
    // Stateless makes a multi-byte sequence cut off at the end of the input count as an error, so
    // such input also falls back to Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(bytes);
    if (utf8.hasError())
        s = deWindows1252(bytes);
    if (s.startsWith(QChar(0xFEFF)))
        s.remove(0, 1);
    return s;
}

// "12,5" and "12.5" read 12.5; anything else reads 0.
QString percentual(const QString &campo)
{
    static const QRegularExpression numero(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    QString s = campo.trimmed();
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    if (!numero.match(s).hasMatch())
        return QStringLiteral("0");
    // The sign goes first so that the next test sees the point: "+,5" has become "+.5", then ".5",
    // then "0.5".
    if (s.startsWith(QLatin1Char('+')))
        s.remove(0, 1);
    if (s.startsWith(QLatin1Char('.')))
        s.prepend(QLatin1Char('0'));
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

} // namespace

QStringList CamposLinhaIBPT(const QString &linha)
{
    QStringList campos;
    QString atual;
    bool aspas = false, inicioCampo = true;
    for (int i = 0; i < linha.size(); ++i) {
        const QChar c = linha.at(i);
        if (aspas) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < linha.size() && linha.at(i + 1) == QLatin1Char('"')) {
                    atual += c;
                    ++i;
                } else {
                    aspas = false;
                }
            } else {
                atual += c;
            }
            continue;
        }
        if (c == QLatin1Char(';')) {
            campos << atual;
            atual.clear();
            inicioCampo = true;
            continue;
        }
        // A quote opens a quoted field only as its first character; later in an unquoted field it
        // is ordinary text.
        if (c == QLatin1Char('"') && inicioCampo) {
            aspas = true;
            inicioCampo = false;
            continue;
        }
        atual += c;
        inicioCampo = false;
    }
    campos << atual;
    return campos;
}

TabelaIBPT LerTabelaIBPT(const QByteArray &conteudo)
{
    QStringList linhas = texto(conteudo).split(QLatin1Char('\n'));
    for (QString &l : linhas)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // A final line break leaves an empty last piece. Empty input leaves one too, and so ends with
    // no lines and throws.
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    if (linhas.isEmpty())
        throw ErroLeituraIBPT("arquivo vazio");

    TabelaIBPT t;
    bool primeira = true;
    for (int i = 1; i < linhas.size(); ++i) { // the header is skipped
        const QString &linha = linhas.at(i);
        if (linha.trimmed().isEmpty())
            break;
        QStringList f = CamposLinhaIBPT(linha);
        if (f.size() != 13) {
            // Bare quotes around Ex inside a quoted description close it early, so a later ";"
            // splits it: "a "Ex" 1;b" gives two fields. Without those quotes it is one field
            // again.
            QString corrigida = linha;
            corrigida.replace(QStringLiteral("\"Ex\""), QStringLiteral("Ex"));
            f = CamposLinhaIBPT(corrigida);
        }
        if (f.size() != 13 || f.at(2).trimmed().isEmpty())
            continue;
        RegistroIBPT r;
        r.codigo = f.at(0).trimmed();
        r.ex = f.at(1).trimmed();
        r.tipo = f.at(2).trimmed().toInt();
        r.descricao = f.at(3);
        r.aliqNacional = percentual(f.at(4));
        r.aliqImportado = percentual(f.at(5));
        r.aliqEstadual = percentual(f.at(6));
        r.aliqMunicipal = percentual(f.at(7));
        // Taken from the first accepted line, which may come after skipped ones.
        if (primeira) {
            t.vigenciaInicio = QDate::fromString(f.at(8).trimmed(), QStringLiteral("dd/MM/yyyy"));
            t.vigenciaFim = QDate::fromString(f.at(9).trimmed(), QStringLiteral("dd/MM/yyyy"));
            t.chave = f.at(10).trimmed();
            t.versao = f.at(11).trimmed();
            t.fonte = f.at(12).trimmed();
            primeira = false;
        }
        t.registros << r;
    }
    return t;
}

TabelaIBPT LerArquivoIBPT(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        throw ErroLeituraIBPT(QStringLiteral("não foi possível ler %1: %2").arg(caminho, f.errorString()).toStdString());
    return LerTabelaIBPT(f.readAll());
}

} // namespace platform
