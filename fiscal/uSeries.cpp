/*
 * Edits and lists the rows of the table series. The detail form ties three line edits to the
 * fields of one record, and the list opens that form modally, with id 0 for a new row or the id of
 * the current one, then queries again. A save passes two checks: btSalvarClick looks for another
 * row with the typed series, and qrCadastroBeforePost refuses blank fields in the record. New
 * records get their key and a starting sequence in qrCadastroNewRecord.
 */
#include "fiscal/uSeries.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Funcao_DB.h"
#include "fiscal/CadastroApoio.h"

#include <QFormLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace fiscal {

using namespace core;

TfrmDetalheSeries::TfrmDetalheSeries(QWidget *owner, int id)
    : TfrmModeloCadastroSimples(owner, QStringLiteral("id"), QString(), id, true, true, true)
{
    setWindowTitle(QStringLiteral("Cadastro de Séries NfCe"));
    DefineCadastro(QStringLiteral("select * from series where id = :id"), QStringLiteral("series"), QString());
    auto *form = new QFormLayout(pnPrincipal);
    edCodigo = new QLineEdit(pnPrincipal);
    edCodigo->setReadOnly(true);
    edSerie = new QLineEdit(pnPrincipal);
    edSerie->setObjectName(QStringLiteral("edSerie"));
    // The validator bounds what can be typed but treats an empty field as unfinished input, not as
    // an error, so the blank test in qrCadastroBeforePost is still needed. The edit owns it and
    // deletes it with itself.
    edSerie->setValidator(new QIntValidator(0, 999, edSerie));
    edSequencial = new QLineEdit(pnPrincipal);
    edSequencial->setObjectName(QStringLiteral("edSequencial"));
    // Whole numbers only: the minus key is ignored.
    edSequencial->setValidator(new QIntValidator(0, 999999999, edSequencial));
    form->addRow(QStringLiteral("Código"), edCodigo);
    form->addRow(QStringLiteral("Série"), edSerie);
    form->addRow(QStringLiteral("Sequencial"), edSequencial);
    Vincula(edCodigo, QStringLiteral("id"));
    Vincula(edSerie, QStringLiteral("serie"), QStringLiteral("Série"));
    Vincula(edSequencial, QStringLiteral("sequencial"), QStringLiteral("Sequencial"));

    teclas()->enterComoTab = true;
    // True means the key was dealt with here; false leaves it to the usual handling, including
    // Enter as Tab.
    teclas()->antes = [this](QWidget *alvo, QKeyEvent *ev) {
        const bool enter = ev->key() == Qt::Key_Return || ev->key() == Qt::Key_Enter;
        // Escape has two meanings: with an edit under way it runs the cancel action, otherwise it
        // rejects the dialog.
        if (ev->key() == Qt::Key_Escape) {
            if (qrCadastro.editando())
                guarded([this] { btCancelarClick(); });
            else
                reject();
            return true;
        }
        // Enter in the buttons presses them; in "Sequencial" it goes to "Salvar".
        if (enter && qobject_cast<QPushButton *>(alvo))
            return false;
        if (enter && alvo == edSequencial) {
            btSalvar->setFocus();
            return true;
        }
        // Tab is diverted like Enter, so both keys lead from the last field to the save button
        // whatever the tab order is.
        if (ev->key() == Qt::Key_Tab && alvo == edSequencial) {
            btSalvar->setFocus();
            return true;
        }
        return false;
    };
}

void TfrmDetalheSeries::showEvent(QShowEvent *ev)
{
    TfrmModeloCadastroSimples::showEvent(ev);
    if (qrCadastro.state() == EstadoRegistro::Inserindo)
        edSerie->setFocus();
}

void TfrmDetalheSeries::qrCadastroNewRecord()
{
    // Sequencial starts at 0, which reads as the text "0", so the blank test before posting passes
    // unless the user empties the field.
    qrCadastro.setValue(QStringLiteral("id"), NovoIdTabela(conexao(), QStringLiteral("series"), QStringLiteral("id")));
    qrCadastro.setValue(QStringLiteral("sequencial"), 0);
}

void TfrmDetalheSeries::btNovoClick()
{
    TfrmModeloCadastroSimples::btNovoClick();
    edSerie->setFocus();
}

void TfrmDetalheSeries::qrCadastroBeforePost()
{
    // Spaces alone count as blank. The throw ends the hook at the first missing field, so the
    // sequence is looked at only once the series is filled in.
    if (qrCadastro.value(QStringLiteral("serie")).toString().trimmed().isEmpty()) {
        edSerie->setFocus();
        aviso(QStringLiteral("Série não informada!"));
        throw Abort();
    }
    if (qrCadastro.value(QStringLiteral("sequencial")).toString().trimmed().isEmpty()) {
        edSequencial->setFocus();
        aviso(QStringLiteral("Sequencial não informada!"));
        throw Abort();
    }
}

// The series is compared as a number, so "001" and "1" are the same series. The test "is distinct
// from" also works with a null id, and it keeps a row from clashing with itself when edited. An
// empty series skips the query and is left to qrCadastroBeforePost. The form closes only if the
// base save returns without throwing.
void TfrmDetalheSeries::btSalvarClick()
{
    if (!qrCadastro.editando())
        return;
    // One row per series: a series another row already has is refused, for a new row or an edited one.
    if (!edSerie->text().trimmed().isEmpty()
        && conexao()
                   .exec(QStringLiteral("select 1 from series where serie = :serie and id is distinct from :id"),
                         Params{{QStringLiteral("serie"), edSerie->text().trimmed().toInt()},
                                {QStringLiteral("id"), qrCadastro.value(QStringLiteral("id"))}})
                   .rowCount()
               > 0) {
        aviso(QStringLiteral("SÉRIE Já Cadastrada!\r\n\r\nImposível cadastrar novamente!"));
        return;
    }
    TfrmModeloCadastroSimples::btSalvarClick();
    accept();
}

void TfrmDetalheSeries::btExcluirClick()
{
    ExcluiRegistro(*this);
}

TfrmConsSeries::TfrmConsSeries(QWidget *owner, const ListaTabelaUnica &l)
    : TfrmModeloConsultaTabelaUnica(owner, l.sql, l.camposVisiveis, l.camposFiltro, l.descricoes, l.indicePadraoFiltro,
                                    l.filtroWhere)
{
    setWindowTitle(QStringLiteral("Series de NFce"));
    conecta(btNovo, this, &TfrmConsSeries::btNovoClick);
    conecta(btAbrirRegistro, this, &TfrmConsSeries::btAbrirRegistroClick);
}

void TfrmConsSeries::btNovoClick()
{
    TfrmDetalheSeries frm(this, 0);
    dialogs().exec(&frm);
    // The list is queried again however the dialog ended.
    Reabre();
}

void TfrmConsSeries::btAbrirRegistroClick()
{
    // Without a current row there is no id to open.
    if (linhaAtual() < 0)
        return;
    TfrmDetalheSeries frm(this, valorAtual(QStringLiteral("id")).toInt());
    dialogs().exec(&frm);
    Reabre();
}

} // namespace fiscal
