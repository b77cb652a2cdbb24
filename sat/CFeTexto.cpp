/*
 * Moves CF-e XML between bytes on disk and QString text, and cleans values that go into it.
 * Reading goes from LerArquivo to TextoParaLeitura, which picks the encoding; writing goes from
 * ComDeclaracaoUTF8 to GravarArquivo, which replaces the target whole. DeclaraUTF8 is the test
 * both directions share, so a change to it affects how documents are read as well as how they are
 * written.
 */
#include "sat/CFeTexto.h"

#include "platform/Excecao.h"
#include "platform/TextoUtil.h"

#include <QFile>
#include <QSaveFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace sat {

bool DeclaraUTF8(const QByteArray &xml)
{
    // Latin-1 maps each byte to one character, so this step accepts bytes of whatever encoding and
    // the 50 bytes stay 50 characters.
    const QString inicio = QString::fromLatin1(xml.left(50)).toLower();
    const int p = inicio.indexOf(QLatin1String("encoding"));
    return p >= 0 && inicio.indexOf(QLatin1String("utf-8"), p) >= 0;
}

QString TextoParaLeitura(const QByteArray &xml)
{
    QString texto;
    if (DeclaraUTF8(xml)) {
        texto = QString::fromUtf8(xml);
        if (texto.startsWith(QChar(0xFEFF)))
            texto.remove(0, 1);
        static const QRegularExpression declaracao(QStringLiteral("^\\s*<\\?xml[^>]*\\?>"));
        texto.remove(declaracao);
        return texto;
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    texto = utf8(xml);
    // Accented Windows-1252 text is rarely valid UTF-8, so a decoding error is what selects the
    // fallback.
    if (utf8.hasError())
        texto = platform::deWindows1252(xml);
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    return texto;
}

QByteArray ComDeclaracaoUTF8(const QString &xml)
{
    QByteArray bytes = xml.toUtf8();
    if (!DeclaraUTF8(bytes))
        bytes.prepend("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    return bytes;
}

QByteArray LerArquivo(const QString &nome)
{
    QFile f(nome);
    if (!f.open(QIODevice::ReadOnly))
        throw platform::EDAZuException(QStringLiteral("Não foi possível abrir o arquivo \"%1\". %2")
                                           .arg(nome, f.errorString()));
    return f.readAll();
}

void GravarArquivo(const QString &nome, const QByteArray &bytes)
{
    // Written beside and renamed at the end: a failure never leaves a half-written document.
    QSaveFile f(nome);
    if (!f.open(QIODevice::WriteOnly))
        throw platform::EDAZuException(QStringLiteral("Não foi possível criar o arquivo \"%1\". %2")
                                           .arg(nome, f.errorString()));
    // commit() does the rename; if it is not reached, QSaveFile discards the temporary file and an
    // existing target keeps its old content.
    if (f.write(bytes) != bytes.size() || !f.commit())
        throw platform::EDAZuException(QStringLiteral("Não foi possível gravar o arquivo \"%1\". %2")
                                           .arg(nome, f.errorString()));
}

QString EscaparAtributo(const QString &valor)
{
    QString r = valor;
    // The ampersand has to go first: done last, it would turn the "&lt;" made from "<" into
    // "&amp;lt;".
    r.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    r.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    r.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return r;
}

QString SoDigitos(const QString &texto)
{
    QString r;
    // Compares with ASCII digits, so digits of other scripts are dropped too: "12.3-4" gives
    // "1234".
    for (QChar c : texto)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            r += c;
    return r;
}

} // namespace sat
