/*
 * Builds the small dialogs that edit one referenced document or one installment of an invoice, for
 * outgoing and incoming invoices alike. The invoice type picks the table, the key column and the
 * captions through tabelasNota, and the base form does the loading and storing. A new row gets its
 * keys and defaults in qrCadastroNewRecord; before a row is stored, qrCadastroBeforePost checks it
 * and refuses by throwing Abort. Saving or cancelling first runs the base handler and then closes
 * the dialog with the matching result.
 */
#include "invoices/uDetalheNotaFilhos.h"

#include "core/AppContext.h"
#include "invoices/ApoioTelas.h"
#include "core/Projeto.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

namespace invoices {

using namespace core;

namespace {

// Both arguments are put in at once, and the key name serves as column and as parameter: table t
// with key k gives "where item = :item and k = :k and id_empresa = :id_empresa". The names come
// from tabelasNota, while the values stay bound parameters.
QString select(const QString &tabela, const QString &chave)
{
    return QStringLiteral("select * from %1 where item = :item and %2 = :%2 and id_empresa = :id_empresa")
        .arg(tabela, chave);
}

// A refusal of the save: the message, the focus on the field, the save stopped.
[[noreturn]] void recusa(QWidget *campo, const QString &texto)
{
    // The control may be null when the refused column has no widget, and a hidden or disabled one
    // cannot take the focus; the message is shown in either case.
    if (campo && campo->isEnabled() && campo->isVisible())
        campo->setFocus();
    informacao(texto);
    throw Abort();
}

// The required-field check with the information icon; the outgoing editors label their fields, the
// incoming ones give the column names.
void verificaObrigatorios(RegistroTabela &reg, Vinculos &vinc)
{
    // Only the first empty required field is reported, so the user is led through several of them
    // one save at a time.
    if (const CampoRegistro *f = reg.primeiroObrigatorioVazio())
        recusa(vinc.controleDe(f->nome), QStringLiteral("O campo obrigatório ") + f->rotulo + QStringLiteral(" não foi preenchido!"));
}

// An empty label for incoming invoices leaves the choice of the name to the binding. The texts are
// UTF-8 because of their accents.
QString rotulo(TipoNota tipo, const char *texto)
{
    return tipo == TipoNota::Saida ? QString::fromUtf8(texto) : QString();
}


// Gives a new child row its place: the invoice key, then the next item number within that invoice
// and company. The number is fixed when the row is created, before the user types anything.
void novaLinha(RegistroTabela &reg, TipoNota tipo, const QString &tabela, int id_nota)
{
    reg.setValue(tabelasNota(tipo).chave, id_nota);
    reg.setValue(QStringLiteral("item"), proximoItem(conexao(), tipo, tabela, id_nota, RecProj().iEmp));
    reg.setValue(QStringLiteral("id_situacao"), 4);
}

} // namespace

TfrmDetalheNotaDocReferenciado::TfrmDetalheNotaDocReferenciado(QWidget *owner, TipoNota tipo, int id_nota,
                                                               int id_tabela)
    : TfrmModeloCadastroSimples(owner, QStringLiteral("item"), QStringLiteral("id_situacao"), id_tabela, false, false,
                                false, tabelasNota(tipo).chave, id_nota),
      m_tipo(tipo), m_idNota(id_nota)
{
    const TabelasNota &t = tabelasNota(tipo);
    setWindowTitle(tipo == TipoNota::Saida ? QStringLiteral("Nota Fiscal de Saída - Documento Referenciado")
                                           : QStringLiteral("Nota Fiscal de Entrada - Documento Referenciado"));
    DefineCadastro(select(t.docReferenciado, t.chave), t.docReferenciado, QStringLiteral("id_empresa"));
    auto *form = new QFormLayout(pnPrincipal);
    cbTipoDoc = new QComboBox(pnPrincipal);
    cbTipoDoc->setObjectName(QStringLiteral("cbTipoDoc"));
    cbTipoDoc->addItem(QStringLiteral("SAT / NFe"), QStringLiteral("NFE"));
    cbTipoDoc->addItem(QStringLiteral("Cupom fiscal (ECF)"), QStringLiteral("ECF"));
    edChaveNfe = new QLineEdit(pnPrincipal);
    edChaveNfe->setObjectName(QStringLiteral("edChaveNfe"));
    // Together with the minimum tested in qrCadastroBeforePost this leaves exactly 44 characters
    // for a typed key.
    edChaveNfe->setMaxLength(44);
    edNumeroEcf = new QLineEdit(pnPrincipal);
    edNumeroEcf->setObjectName(QStringLiteral("edNumeroEcf"));
    // Nine digits at most, so the number fits the int that asInt returns. Zero passes here and is
    // refused before the post.
    edNumeroEcf->setValidator(new QIntValidator(0, 999999999, edNumeroEcf));
    edNumeroCupom = new QLineEdit(pnPrincipal);
    edNumeroCupom->setObjectName(QStringLiteral("edNumeroCupom"));
    edNumeroCupom->setValidator(new QIntValidator(0, 999999999, edNumeroCupom));
    form->addRow(QStringLiteral("Tipo de Documento"), cbTipoDoc);
    form->addRow(QStringLiteral("Chave NFe / SAT"), edChaveNfe);
    form->addRow(QStringLiteral("Número ECF"), edNumeroEcf);
    form->addRow(QStringLiteral("Número Cupom"), edNumeroCupom);
    Vincula(cbTipoDoc, QStringLiteral("tipo_doc"), rotulo(tipo, "Tipo de Documento"), true);
    Vincula(edChaveNfe, QStringLiteral("chave_nfe"));
    Vincula(edNumeroEcf, QStringLiteral("numero_ecf"));
    Vincula(edNumeroCupom, QStringLiteral("numero_cupom_ecf"));
    teclas()->enterComoTab = true;
    // Opened after the Vincula calls, so that the controls are already bound. An id_tabela of 0
    // means a new row, which this constructor neither opens nor puts into edit.
    if (id_tabela != 0) {
        AbreCadastro();
        qrCadastro.edit();
    }
}

void TfrmDetalheNotaDocReferenciado::qrCadastroNewRecord()
{
    novaLinha(qrCadastro, m_tipo, tabelasNota(m_tipo).docReferenciado, m_idNota);
    qrCadastro.setValue(QStringLiteral("tipo_doc"), QStringLiteral("NFE"));
}

void TfrmDetalheNotaDocReferenciado::qrCadastroBeforePost()
{
    verificaObrigatorios(qrCadastro, dsCadastro);
    if (qrCadastro.asString(QStringLiteral("tipo_doc")) == QLatin1String("NFE")) {
        // Spaces do not count: 43 digits followed by a blank trim to 43 and are refused.
        if (qrCadastro.asString(QStringLiteral("chave_nfe")).trimmed().size() < 44)
            recusa(edChaveNfe, QStringLiteral("A chave da NFe/SAT é inválida!"));
        return;
    }
    // Reached for a tipo_doc other than NFE: a coupon needs both numbers, and an empty or zero one
    // is below 1.
    if (qrCadastro.asInt(QStringLiteral("numero_ecf")) < 1)
        recusa(edNumeroEcf, QStringLiteral("Informe o número do ECF!"));
    if (qrCadastro.asInt(QStringLiteral("numero_cupom_ecf")) < 1)
        recusa(edNumeroCupom, QStringLiteral("Informe o número do cupom!"));
}

void TfrmDetalheNotaDocReferenciado::btSalvarClick()
{
    // The checks run inside the base call. When Abort leaves it, accept() is not reached and the
    // dialog stays open with the typed data.
    TfrmModeloCadastroSimples::btSalvarClick();
    accept();
}

void TfrmDetalheNotaDocReferenciado::btCancelarClick()
{
    TfrmModeloCadastroSimples::btCancelarClick();
    reject();
}

TfrmDetalheNotaDuplicata::TfrmDetalheNotaDuplicata(QWidget *owner, TipoNota tipo, int id_nota, int id_tabela)
    : TfrmModeloCadastroSimples(owner, QStringLiteral("item"), QStringLiteral("id_situacao"), id_tabela, false, false,
                                false, tabelasNota(tipo).chave, id_nota),
      m_tipo(tipo), m_idNota(id_nota)
{
    const TabelasNota &t = tabelasNota(tipo);
    setWindowTitle(tipo == TipoNota::Saida ? QStringLiteral("Nota Fiscal de Saída - Duplicata")
                                           : QStringLiteral("Nota Fiscal de Entrada - Duplicata"));
    DefineCadastro(select(t.duplicata, t.chave), t.duplicata, QStringLiteral("id_empresa"));
    auto *form = new QFormLayout(pnPrincipal);
    edNumero = new QLineEdit(pnPrincipal);
    edNumero->setObjectName(QStringLiteral("edNumero"));
    edNumero->setMaxLength(50);
    edVencimento = novaDataEdit(pnPrincipal);
    edVencimento->setObjectName(QStringLiteral("edVencimento"));
    edValor = new QLineEdit(pnPrincipal);
    edValor->setObjectName(QStringLiteral("edValor"));
    form->addRow(QStringLiteral("Número Duplicata"), edNumero);
    form->addRow(QStringLiteral("Data Vencimento"), edVencimento);
    form->addRow(QStringLiteral("Valor"), edValor);
    Vincula(edNumero, QStringLiteral("numero_duplicata"), rotulo(tipo, "Número Duplicata"), true);
    Vincula(edVencimento, QStringLiteral("data_vencimento"), rotulo(tipo, "Data Vencimento"), true);
    Vincula(edValor, QStringLiteral("valor"), rotulo(tipo, "Valor"), true);
    teclas()->enterComoTab = true;
    if (id_tabela != 0) {
        AbreCadastro();
        qrCadastro.edit();
    }
}

// Proposes today as the due date and the uncovered rest as the value: with a stored total of
// 1000.00 and installments of 600.00 it offers 400.00. The total is read from the table, not from
// the invoice screen, so the caller has to save the invoice first.
void TfrmDetalheNotaDuplicata::qrCadastroNewRecord()
{
    const TabelasNota &t = tabelasNota(m_tipo);
    novaLinha(qrCadastro, m_tipo, t.duplicata, m_idNota);
    qrCadastro.setValue(QStringLiteral("data_vencimento"), QDate::currentDate());
    const Result r = conexao().exec(
        QStringLiteral("select coalesce(valor_total,0) from %1 where %2 = :id and id_empresa = :emp").arg(t.nota, t.chave),
        Params{{QStringLiteral("id"), m_idNota}, {QStringLiteral("emp"), RecProj().iEmp}});
    // A missing invoice row counts as a total of zero, as a null total does through coalesce.
    const Currency total = r.isEmpty() ? Currency() : r.field(0, 0).asCurrency();
    qrCadastro.setValue(QStringLiteral("valor"),
                        QVariant::fromValue(total - somaDuplicatas(conexao(), m_tipo, m_idNota, RecProj().iEmp)));
}

void TfrmDetalheNotaDuplicata::qrCadastroBeforePost()
{
    verificaObrigatorios(qrCadastro, dsCadastro);
    // Zero is refused as well, so a proposal of 0.00 on a fully covered invoice cannot be stored
    // unchanged.
    if (moeda(qrCadastro.value(QStringLiteral("valor"))) <= Currency())
        recusa(edValor, QStringLiteral("Valor inválido"));
}

void TfrmDetalheNotaDuplicata::btSalvarClick()
{
    TfrmModeloCadastroSimples::btSalvarClick();
    accept();
}

void TfrmDetalheNotaDuplicata::btCancelarClick()
{
    TfrmModeloCadastroSimples::btCancelarClick();
    reject();
}

} // namespace invoices
