/*
 * Collects a range of document numbers and a reason, checks them in a fixed order and hands them
 * to GerarNFCe::Inutilizar as one request. The constructor fills in model, year and series from
 * the requested kind, the clock and the company record, so the user normally types only the two
 * numbers and the reason. The edits hold text until btConfirmarClick converts it to integers,
 * which is why the digit filter set at creation and the checks made before the call belong
 * together. The dialog is accepted only when Inutilizar returns true.
 */
#include "fiscal/uInutilizacaoNFCe.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/uPadrao.h"
#include "fiscal/GerarNFCe.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace fiscal {

namespace {

QLineEdit *edit(QWidget *pai, const char *nome, bool digitos)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QLatin1String(nome));
    // The pattern \d* also matches an empty text, so the validator keeps letters out but does not
    // make a field mandatory; btConfirmarClick tests for blanks itself. The edit is the
    // validator's parent and frees it.
    if (digitos)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), e));
    return e;
}

} // namespace

TfrmInutilizacaoNFCe::TfrmInutilizacaoNFCe(QWidget *owner, const QString &tipo) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmInutilizacaoNFCe"));
    setWindowTitle(QStringLiteral("Inutilização de NFe / NFCe"));
    new core::TeclasFormulario(this);
    edAno = edit(this, "edAno", true);
    edModelo = edit(this, "edModelo", true);
    // The user cannot type here, but setText further down still works, so the model follows the
    // requested kind alone.
    edModelo->setReadOnly(true);
    edSerie = edit(this, "edSerie", true);
    edNroInicial = edit(this, "edNroInicial", true);
    edNroFinal = edit(this, "edNroFinal", true);
    edJustificativa = edit(this, "edJustificativa", false);
    btConfirmar = new QPushButton(QStringLiteral("Confirmar"), this);
    btConfirmar->setObjectName(QStringLiteral("btConfirmar"));
    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancelar->setObjectName(QStringLiteral("btCancelar"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Ano"), edAno);
    form->addRow(QStringLiteral("Modelo"), edModelo);
    form->addRow(QStringLiteral("Série"), edSerie);
    form->addRow(QStringLiteral("Número Inicial"), edNroInicial);
    form->addRow(QStringLiteral("Número Final"), edNroFinal);
    form->addRow(QStringLiteral("Justificativa"), edJustificativa);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btConfirmar);
    botoes->addWidget(btCancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(botoes);
    core::conecta(btConfirmar, this, &TfrmInutilizacaoNFCe::btConfirmarClick);
    core::conecta(btCancelar, this, &TfrmInutilizacaoNFCe::btCancelarClick);

    core::Result r = core::conexao().exec(QStringLiteral("select serie_nfce, serie_nfe from empresas where emp_001 = :EMPRESA"),
                                          core::Params{{QStringLiteral("EMPRESA"), core::RecProj().iEmp}});
    const bool nfce = tipo == QLatin1String("NFCE");
    // The index follows the column order of the select: 0 is serie_nfce and 1 is serie_nfe. When
    // the company has no row the series stays blank, and the required-field check then asks for
    // it.
    if (!r.isEmpty())
        edSerie->setText(r.field(0, nfce ? 0 : 1).asString());
    edModelo->setText(nfce ? QStringLiteral("65") : QStringLiteral("55"));
    edAno->setText(core::agora().toString(QStringLiteral("yyyy")));
}

// Each failed check warns, moves the focus to the field at fault and returns, so the user sees one
// problem at a time and nothing is sent until all of them pass.
void TfrmInutilizacaoNFCe::btConfirmarClick()
{
    const struct {
        QLineEdit *ed;
        const char *texto;
    } obrigatorios[] = {{edAno, "Preencha o ano!"},
                        {edModelo, "Preencha o modelo!"},
                        {edSerie, "Preencha a série!"},
                        {edNroInicial, "Preencha o número inicial!"},
                        {edNroFinal, "Preencha o número final!"}};
    for (const auto &o : obrigatorios) {
        if (o.ed->text().trimmed().isEmpty()) {
            core::aviso(QString::fromUtf8(o.texto));
            o.ed->setFocus();
            return;
        }
    }
    // Equal numbers pass, so 10 to 10 asks for a single number, while 10 to 9 is refused.
    if (edNroFinal->text().toInt() < edNroInicial->text().toInt()) {
        core::aviso(QStringLiteral("O número final não pode ser menor que o núemro inicial!"));
        edNroFinal->setFocus();
        return;
    }
    // Spaces at either end do not count towards the 15 characters, so a reason made of blanks
    // alone has size 0 and is refused.
    if (edJustificativa->text().trimmed().size() < 15) {
        core::aviso(QStringLiteral("A justificativa deve ter ao menos 15 caracteres!"));
        edJustificativa->setFocus();
        return;
    }
    // Failure arrives in two ways: a false result leaves its code and message in g, which is why
    // they are read inside the try block while g still exists, and an exception carries its own
    // text.
    try {
        GerarNFCe g(core::conexao());
        if (g.Inutilizar(edJustificativa->text(), edAno->text().toInt(), edModelo->text().toInt(), edSerie->text().toInt(),
                         edNroInicial->text().toInt(), edNroFinal->text().toInt())) {
            core::informacao(QStringLiteral("Inutilização efetuada com sucesso!"));
            accept();
            return;
        }
        core::aviso(QStringLiteral("Erro ao inutilizar! Código erro NFe: ") + QString::number(g.codigoRet) +
                    QStringLiteral("\r\n") + g.mensagem);
    } catch (const std::exception &e) {
        core::erro(QStringLiteral("Erro ao inutilizar NFe! Detalhes do erro:\r\n") + QString::fromUtf8(e.what()),
                   QStringLiteral("Atenção"));
    }
}

void TfrmInutilizacaoNFCe::btCancelarClick()
{
    reject();
}

} // namespace fiscal
