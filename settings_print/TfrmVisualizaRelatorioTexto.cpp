/*
 * Shows a tagged receipt text on screen and prints it on request. The constructor reads the
 * printer's column count, makes a display copy with the tags taken out and puts it in the memo,
 * while str_impressao keeps the tagged original. Confirming sends that original to the installed
 * print function, or to ImprimirTextoPOS when none is installed. The print function is one per
 * process, shared by the dialogs, so it must be installed before the button is pressed.
 */
#include "settings_print/TfrmVisualizaRelatorioTexto.h"

#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/uPadrao.h"
#include "core/uFuncoesConfig.h"
#include "settings_print/LayoutImpressoraPOS.h"

#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace settings_print {

namespace {

// The function-local static is built on first use, so it can be installed during start-up in any
// order. It starts empty, which btConfirmaClick tests for.
ImpressaoRelatorioTexto &impressaoInstalada()
{
    static ImpressaoRelatorioTexto f;
    return f;
}

} // namespace

QString removeTagsDAZU(const QString &texto, int numero_colunas)
{
    // A negative width becomes 0, so the two rule tags then turn into nothing.
    const int n = qMax(0, numero_colunas);
    QString s = texto;
    // The rules must be expanded before the loop below, which would drop them like other tags.
    // With 5 columns "</linha_simples>" becomes "-----".
    s.replace(QStringLiteral("</linha_simples>"), QString(n, QLatin1Char('-')), Qt::CaseInsensitive);
    s.replace(QStringLiteral("</linha_dupla>"), QString(n, QLatin1Char('=')), Qt::CaseInsensitive);

    QString r;
    r.reserve(s.size());
    bool dentroDaTag = false;
    bool literal = false;
    for (const QChar c : std::as_const(s)) {
        if (c == platform::kLiteralPOS) {
            // The marker itself is not shown. It keeps a directly following "<" as text, but
            // inside a tag it has no such effect.
            literal = !dentroDaTag;
            continue;
        }
        if (literal) {
            literal = false;
            if (c == QLatin1Char('<')) {
                r.append(c);
                continue;
            }
        }
        if (dentroDaTag) {
            if (c == QLatin1Char('>'))
                dentroDaTag = false;
        } else if (c == QLatin1Char('<')) {
            dentroDaTag = true;
        } else {
            r.append(c);
        }
    }
    return r;
}

int ColunasRelatorioTexto(const QString &impressora)
{
    const QString caminho = LocalizaLayoutImpressora(impressora);
    if (caminho.isEmpty())
        return 48;
    try {
        // A width of 0 is passed on as it is, so the rules then come out empty; 48 covers just the
        // missing or unreadable file.
        return core::LerIntegerConfig(QStringLiteral("COLUNAS"), caminho, 0);
    } catch (const core::PacketError &) {
        return 48;
    }
}

void setImpressaoRelatorioTexto(ImpressaoRelatorioTexto impressao)
{
    impressaoInstalada() = std::move(impressao);
}

TfrmVisualizaRelatorioTexto::TfrmVisualizaRelatorioTexto(QWidget *owner, const QString &impressora_,
                                                         const QString &str_impressao_)
    : QDialog(owner), impressora(impressora_.toUpper()), str_impressao(str_impressao_)
{
    setObjectName(QStringLiteral("frmVisualizaRelatorioTexto"));
    setWindowTitle(QStringLiteral("Visualização do relatório"));
    setFixedWidth(450);
    setMinimumHeight(450);

    memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("memo"));
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    btConfirma = new QPushButton(QStringLiteral("Imprimir"), this);
    btConfirma->setObjectName(QStringLiteral("btConfirma"));
    btCancelar = new QPushButton(QStringLiteral("Sair"), this);
    btCancelar->setObjectName(QStringLiteral("btCancelar"));
    core::conecta(btConfirma, this, &TfrmVisualizaRelatorioTexto::btConfirmaClick);
    core::conecta(btCancelar, this, &TfrmVisualizaRelatorioTexto::btCancelarClick);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btConfirma);
    botoes->addWidget(btCancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(memo);
    layout->addLayout(botoes);

    // The width must be known before the next line, because the member removeTagsDAZU uses
    // numero_colunas for the rules.
    numero_colunas = ColunasRelatorioTexto(impressora);
    QString visivel = removeTagsDAZU(str_impressao);
    visivel.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    memo->setPlainText(visivel);
}

void TfrmVisualizaRelatorioTexto::btConfirmaClick()
{
    core::guarded([this] {
        // The text goes out with its tags and original line ends; only the memo got the stripped
        // copy.
        if (impressaoInstalada())
            impressaoInstalada()(impressora, str_impressao);
        else
            ImprimirTextoPOS(impressora, str_impressao);
    });
    accept();
}

void TfrmVisualizaRelatorioTexto::btCancelarClick()
{
    reject();
}

} // namespace settings_print
