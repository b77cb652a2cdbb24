/*
 * Builds the edit form for units of measure and the list that opens it. Fields are created first,
 * then bound to the columns of unidades, and the base form does the loading and saving. A new
 * record is filled in qrCadastroNewRecord() with its number, user, time and status. The list can
 * take a ready description of its query or use the one built by listaUnidades().
 */
#include "registers/uUnidade.h"

#include "core/Funcao_DB.h"
#include "core/Projeto.h"

#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace registers {

using namespace core;

TfrmDetalheUnidade::TfrmDetalheUnidade(QWidget *owner, int id_unidade)
    : TfrmModeloCadastroSimples(owner, QStringLiteral("uni_001"), QStringLiteral("sit_001"), id_unidade, true, true, true)
{
    setWindowTitle(QStringLiteral("Cadastro de Unidade"));
    DefineCadastro(QStringLiteral("select * from unidades where uni_001 = :uni_001 and emp_001 = :id_empresa"),
                   QStringLiteral("unidades"), QStringLiteral("emp_001"));
    auto *form = new QFormLayout(pnPrincipal);
    edCodigo = new QLineEdit(pnPrincipal);
    edUnidade = new QLineEdit(pnPrincipal);
    edUnidade->setObjectName(QStringLiteral("edUnidade"));
    edUnidade->setMaxLength(15);
    edSigla = new QLineEdit(pnPrincipal);
    edSigla->setObjectName(QStringLiteral("edSigla"));
    edSigla->setMaxLength(3);
    cbStatus = new QComboBox(pnPrincipal);
    // The second argument is the stored status: 4 for ATIVO and 3 for INATIVO. The combo is bound
    // to sit_001, so these values must match those in the table.
    cbStatus->addItem(QStringLiteral("ATIVO"), 4);
    cbStatus->addItem(QStringLiteral("INATIVO"), 3);
    auto *lbUnidade = new QLabel(QStringLiteral("Unidade"), pnPrincipal);
    auto *lbSigla = new QLabel(QStringLiteral("Sigla"), pnPrincipal);
    form->addRow(QStringLiteral("Código"), edCodigo);
    form->addRow(lbUnidade, edUnidade);
    form->addRow(lbSigla, edSigla);
    form->addRow(QStringLiteral("Status"), cbStatus);
    Campo_Obrigatorio({lbUnidade, lbSigla});

    Vincula(edCodigo, QStringLiteral("uni_001"));
    Vincula(edUnidade, QStringLiteral("uni_002"), QStringLiteral("Unidade"), true);
    Vincula(edSigla, QStringLiteral("uni_003"), QStringLiteral("Sigla"), true);
    Vincula(cbStatus, QStringLiteral("sit_001"), QStringLiteral("Status"), true);
    edCodigo->setReadOnly(true);

    teclas()->enterComoTab = true;
    // Enter in the abbreviation field jumps straight to the save button and passes over the status
    // combo, which comes next in the layout. Both Enter keys are tested because Qt reports the
    // main one and the keypad one separately. Returning false leaves other keys and fields to the
    // usual Enter-as-Tab handling.
    teclas()->antes = [this](QWidget *alvo, QKeyEvent *ev) {
        if (alvo != edSigla || (ev->key() != Qt::Key_Return && ev->key() != Qt::Key_Enter))
            return false;
        btSalvar->setFocus();
        return true;
    };
}

void TfrmDetalheUnidade::qrCadastroNewRecord()
{
    qrCadastro.setValue(QStringLiteral("uni_001"),
                        NovoId(QStringLiteral("unidades"), QStringLiteral("uni_001"), RecProj().iEmp, QStringLiteral("emp_001")));
    qrCadastro.setValue(QStringLiteral("usu_001_1"), RecProj().iUsuario);
    qrCadastro.setValue(QStringLiteral("dat_001_1"), agora());
    qrCadastro.setValue(QStringLiteral("sit_001"), 4);
}

void TfrmDetalheUnidade::showEvent(QShowEvent *ev)
{
    // The base runs first, so the focus set afterwards is the one that stays.
    TfrmModeloCadastroSimples::showEvent(ev);
    edUnidade->setFocus();
}

namespace {

ListaTabelaUnica listaUnidades()
{
    // Field positions count from 0 in the order of the select, so index 1 makes uni_002 the
    // default filter. The company number is put into the condition when the list is built.
    ListaTabelaUnica l;
    l.sql = QStringLiteral(" select uni_001,uni_002,uni_003 from unidades ");
    l.camposVisiveis = {0, 1, 2};
    l.camposFiltro = {0, 1, 2};
    l.descricoes = {QStringLiteral("Código"), QStringLiteral("Unidade"), QStringLiteral("Sigla")};
    l.indicePadraoFiltro = 1;
    l.filtroWhere = QStringLiteral(" emp_001=") + QString::number(RecProj().iEmp);
    return l;
}

} // namespace

TfrmConsUnidade::TfrmConsUnidade(QWidget *owner) : TfrmConsUnidade(owner, listaUnidades()) {}

TfrmConsUnidade::TfrmConsUnidade(QWidget *owner, const ListaTabelaUnica &lista)
    : TfrmConsCadastro(owner, lista, QStringLiteral("Unidades"), QStringLiteral("uni_001"),
                       [](QWidget *o, int id) { return std::make_unique<TfrmDetalheUnidade>(o, id); })
{
}

} // namespace registers
