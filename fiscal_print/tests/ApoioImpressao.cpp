/*
 * Supports printed-document tests with data files, golden comparison, fixture loading and checks
 * on ESC/POS bytes. PastaDados() gives the one folder against which LerDados() and
 * CompararGolden() resolve names, and the two CF-e loaders go through LerDados(). CompararGolden()
 * and ProblemasDoFluxo() hand failures back as text for the test to show, while LerDados() throws
 * when a file can't be opened.
 */
#include "ApoioImpressao.h"

#include "sat/dznCFe.h"
#include "sat/dznCFeCanc.h"
#include "testsupport/LeitorEscPos.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace fiscal_print::teste {

QString PastaDados()
{
    // Read from the environment on each call; when the variable is unset the path is empty and
    // QDir falls back to the current directory.
    return QString::fromLocal8Bit(qgetenv("VANTORA_TEST_DATA"));
}

QByteArray LerDados(const QString &nome)
{
    QFile f(QDir(PastaDados()).filePath(nome));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("test data missing: " + nome.toStdString());
    return f.readAll();
}

QString CompararGolden(const QString &nome, const QByteArray &obtido)
{
    const QString caminho = QDir(PastaDados()).filePath(nome);
    // The writer closes at the end of this block, so the read below sees the new bytes. If it
    // can't be opened, the existing file is still compared.
    if (!qgetenv("VANTORA_ATUALIZAR_GOLDEN").isEmpty()) {
        QFile w(caminho);
        if (w.open(QIODevice::WriteOnly))
            w.write(obtido);
    }
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("golden file missing: ") + caminho;
    const QByteArray esperado = f.readAll();
    if (esperado == obtido)
        return QString();
    const QList<QByteArray> a = esperado.split('\n'), b = obtido.split('\n');
    for (int i = 0; i < qMax(a.size(), b.size()); ++i) {
        // value() gives an empty line past the end, so "a" against "a" plus a line break finds no
        // differing line and falls through to the general message.
        const QByteArray x = a.value(i), y = b.value(i);
        if (x != y)
            return QStringLiteral("%1 line %2:\n  expected: %3\n  obtained: %4")
                .arg(nome)
                .arg(i + 1)
                .arg(QString::fromUtf8(x.toPercentEncoding(" <>/|=,.:-()*#$;@!?&+\"'[]{}", "")),
                     QString::fromUtf8(y.toPercentEncoding(" <>/|=,.:-()*#$;@!?&+\"'[]{}", "")));
    }
    return QStringLiteral("%1 differs").arg(nome);
}

QByteArray LinhasGolden(const QStringList &entradas)
{
    QByteArray r;
    for (QString e : entradas) {
        // Backslashes go first; otherwise the one added for a line break would itself be doubled.
        e.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        e.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        r += e.toUtf8() + '\n';
    }
    return r;
}

void CarregarCFe(sat::dznCFe::TCFe &cfe, const QString &arquivo)
{
    cfe.SetXMLString(LerDados(arquivo));
}

void CarregarCFeCanc(sat::dznCFeCanc::TCFeCanc &canc, const QString &arquivo)
{
    canc.SetXMLString(LerDados(arquivo));
}

QString MensagemDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const platform::EDAZuException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<nenhum erro>");
}

QByteArray DadosQRCodeEscPos(const QByteArray &bytes)
{
    const QByteArray inicio("\x1d(k", 3);
    for (qsizetype p = bytes.indexOf(inicio); p >= 0; p = bytes.indexOf(inicio, p + 1)) {
        // Too few bytes left for the eight-byte header here means too few for a later match as
        // well.
        if (p + 8 > bytes.size())
            break;
        const auto u = [&](qsizetype i) { return static_cast<unsigned char>(bytes.at(i)); };
        if (u(p + 5) == 49 && u(p + 6) == 80 && u(p + 7) == 48) {
            // The length, low byte first, also counts the bytes 49 80 48: 23 and 0 give 20 data
            // bytes from p + 8.
            const int tam = u(p + 3) | (u(p + 4) << 8);
            return bytes.mid(p + 8, tam - 3);
        }
    }
    return QByteArray();
}

QStringList ProblemasDoFluxo(const testsupport::LeitorEscPos &leitor)
{
    QStringList r = leitor.erros + leitor.excessos();
    if (leitor.resetsSemPagina > 0)
        r << QStringLiteral("%1 ESC @ sem ESC t antes do texto").arg(leitor.resetsSemPagina);
    for (const auto &l : leitor.linhas) {
        if (l.semPagina)
            r << QStringLiteral("texto sem página de código: ") + l.texto;
    }
    if (!leitor.terminaComCorte())
        r << QStringLiteral("o fluxo não termina no corte");
    return r;
}

} // namespace fiscal_print::teste
