/*
 * Takes one advance payment for a sale, stores it and offers a printed receipt. The caller
 * supplies the user and the highest amount allowed; the constructor loads the sale's label and the
 * payment methods. Saving normalises the amount, checks it and the method, and writes the payment
 * once, with id_gravado marking that it is done. Only then is the receipt built, from the form's
 * current fields and a fresh load of the sale.
 */
#include "tables/uControleMesaPagamentoAntecipadoNovo.h"

#include "core/CampoNumero.h"
#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "platform/reports/Output.h"
#include "platform/reports/Report.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "settings_print/RelatorioBobina.h"
#include "tables/PagamentoAntecipado.h"
#include "tables/TecladoNumerico.h"
#include "tables/uControleMesaRelatorios.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tables {

using namespace core;

TfrmControleMesaPagamentoAntecipadoNovo::TfrmControleMesaPagamentoAntecipadoNovo(QWidget *owner, int id_venda, int id_usuario_,
                                                                                 Currency valor_maximo_, bool modo_touch_)
    : TfrmModelo(owner), venda(id_venda), id_usuario(id_usuario_), valor_maximo(valor_maximo_), modo_touch(modo_touch_)
{
    VerificaCaixaAberto();
    setWindowTitle(QStringLiteral("Controle de mesa - Pagamento antecipado"));
    sCamImpCaixa = settings_print::chaves::CAMIMPCAIXA.ler();

    auto *raiz = new QHBoxLayout(pnPrincipal);
    auto *dados = new QVBoxLayout;
    lbTitulo = new QLabel(QStringLiteral("PAGAMENTO ANTECIPADO"), pnPrincipal);
    lbMesa = new QLabel(pnPrincipal);
    cbFormaPagamento = new QComboBox(pnPrincipal);
    cbFormaPagamento->setObjectName(QStringLiteral("cbFormaPagamento"));
    edValor = new CampoNumero(pnPrincipal, QStringLiteral("Valor"));
    edValor->setObjectName(QStringLiteral("edValor"));
    edValor->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    edValor->setFormato(FormatoNumero::moeda().comSinal().aceitaVazio()); // empty is 0, a minus is dropped below
    edObservacao = new QPlainTextEdit(pnPrincipal);
    edObservacao->setObjectName(QStringLiteral("edObservacao"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Forma de Pagamento"), cbFormaPagamento);
    form->addRow(QStringLiteral("Valor"), edValor);
    form->addRow(QStringLiteral("Observação"), edObservacao);
    dados->addWidget(lbTitulo);
    dados->addWidget(lbMesa);
    dados->addLayout(form);
    raiz->addLayout(dados);
    // Touch mode adds a keypad that types into edValor and fixes the width to make room for it;
    // otherwise the dialog can be widened freely from 378 pixels. criaTecladoNumerico may return
    // null, so its result is tested before it joins the layout.
    if (modo_touch) {
        pnTeclado = criaTecladoNumerico(edValor, pnPrincipal);
        if (pnTeclado)
            raiz->addWidget(pnTeclado);
        setFixedWidth(545);
    } else {
        setMinimumWidth(378);
    }

    btSalvar = novoBotao("btSalvar", QStringLiteral("Salvar"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    conecta(btSalvar, this, &TfrmControleMesaPagamentoAntecipadoNovo::btSalvarClick);
    conecta(btCancelar, this, &TfrmControleMesaPagamentoAntecipadoNovo::btCancelarClick);
    // The exit handler runs through guarded because it is called straight from a Qt signal, where
    // an exception must not escape into Qt's event handling.
    connect(edValor, &QLineEdit::editingFinished, this, [this] { guarded([this] { edValorExit(); }); });
    teclas()->enterComoTab = true;
    // The note is a multi-line field, so Enter has to stay a line break there instead of moving
    // the focus. The exemption goes by object name and must match the one set above.
    teclas()->ignoraEnter.insert(QStringLiteral("edObservacao"));

    const Params chave{{QStringLiteral("emp"), RecProj().iEmp}, {QStringLiteral("venda"), venda}};
    // ven_024 decides the label: 'M' takes the table's name, 'C' gives "COMANDA" plus the number,
    // and other values give "VENDA". The same text is shown on the form and stored with the
    // payment.
    const Result r = conexao().exec(
        QStringLiteral(" select cast(  case when v.ven_024='M' then m.mes_002      when v.ven_024='C' then concat('COMANDA', ' ', v.ven_026)"
                       "      else 'VENDA' end as varchar(100))  from venda v  left join mesa m on (m.emp_001 = v.emp_001) and "
                       "(m.mes_001 = v.ven_025)  where v.emp_001 = :emp and v.ven_001 = :venda"),
        chave);
    rotulo = r.isEmpty() ? QString() : r.field(0, 0).asString();
    lbMesa->setText(rotulo);
    // Methods flagged b_fiado or b_devolucao are left out of the choice. The combo shows for_002
    // and carries for_001 as item data, which btSalvarClick reads back as the method's id.
    const Result f = conexao().exec(QStringLiteral("select for_001, for_002 from formapgto where emp_001 = :emp and sit_001 = 4 "
                                                   "and not b_fiado and not b_devolucao order by for_002"),
                                    Params{{QStringLiteral("emp"), RecProj().iEmp}});
    for (int i = 0; i < f.rowCount(); ++i)
        cbFormaPagamento->addItem(f.field(i, 1).asString(), f.field(i, 0).asInt());
    cbFormaPagamento->setCurrentIndex(-1);
    edValor->setText(Currency().toBr(2, false));
}

// Each show picks the first payment method again. With no method loaded the index stays at -1, and
// btSalvarClick then refuses to save.
void TfrmControleMesaPagamentoAntecipadoNovo::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    if (cbFormaPagamento->count() > 0)
        cbFormaPagamento->setCurrentIndex(0);
    edValor->setFocus();
}

// The sign is dropped here, so -25.00 typed in the field counts as 25.00 and an empty field as
// zero. Checks, storage and receipt all take the amount from this method and therefore agree.
Currency TfrmControleMesaPagamentoAntecipadoNovo::valor() const
{
    return edValor->valor().abs();
}

// Writes the amount back in its final form, so the user sees the value that will be used, without
// a minus.
void TfrmControleMesaPagamentoAntecipadoNovo::edValorExit()
{
    edValor->setText(valor().toBr(2, false));
}

void TfrmControleMesaPagamentoAntecipadoNovo::btSalvarClick()
{
    // Once a payment has an id, a further click does nothing. This keeps one dialog from storing
    // two payments, for example when printing failed and the form is still open.
    if (id_gravado != 0)
        return;
    // Saving may be triggered before the field has lost the focus, so the exit handling is
    // repeated here.
    edValorExit();
    const Currency v = valor();
    if (v <= Currency()) {
        informacao(QStringLiteral("Valor inválido!"));
        edValor->setFocus();
        return;
    }
    // An amount equal to the limit passes: with 70.00 left, 70.00 is accepted and 70.01 refused.
    // When the limit is zero, every amount that passed the previous check fails here.
    if (v > valor_maximo) {
        informacao(QStringLiteral("Não é possível fazer esse pagamento pois ele é superior ao valor da venda!"));
        edValor->setFocus();
        return;
    }
    if (cbFormaPagamento->currentIndex() < 0) {
        informacao(QStringLiteral("Selecione uma forma de pagamento!"));
        cbFormaPagamento->setFocus();
        return;
    }
    // The checks above return early and leave the form as it was, so from here on amount and
    // method are valid. The note is cut to 1000 characters.
    NovoAntecipado p;
    p.id_venda = venda;
    p.id_caixa = RecProj().iIDCaixa;
    p.id_formapgto = cbFormaPagamento->currentData().toInt();
    p.valor = v;
    p.observacao = edObservacao->toPlainText().left(1000);
    p.rotulo = rotulo;
    p.id_usuario = id_usuario;
    id_gravado = gravaPagamentoAntecipado(conexao(), sessaoAtual(), p);
    // The result is set as soon as the payment is stored, so an exception in the question or the
    // printing does not leave it at rejected.
    setResult(1);
    if (pergunta(QStringLiteral("Deseja imprimir o recibo do pagamento?")))
        ImprimeRecibo();
    accept();
}

void TfrmControleMesaPagamentoAntecipadoNovo::btCancelarClick()
{
    reject();
}

// Uses the method and amount still showing in the form rather than reading the payment back, so it
// belongs before the dialog closes. The printer is the one read into sCamImpCaixa at construction,
// and semImpressora carries the message for a cash printer that is not configured.
void TfrmControleMesaPagamentoAntecipadoNovo::ImprimeRecibo()
{
    auto rep = RepPagAntecipado(cbFormaPagamento->currentText(), QStringLiteral("R$: ") + valor().toBr(2));
    reports::PreviewOptions po;
    po.title = rep->title;
    po.job.printerName = sCamImpCaixa;
    po.job.title = rep->title;
    po.job.semImpressora = settings_print::MensagemImpressoraNaoConfigurada(QStringLiteral("CAIXA"));
    reports::showPreview(rep->prepare(), po);
}

// Builds the receipt without printing it; the caller owns the returned report. The relatorios
// object serves only as a loader for the sale and the company lines and is gone when the method
// returns.
std::unique_ptr<reports::Report> TfrmControleMesaPagamentoAntecipadoNovo::RepPagAntecipado(const QString &sFormaPag,
                                                                                            const QString &sValor) const
{
    // The account's sale dataset, without couvert.
    TfrmControleMesaRelatorios rel;
    rel.bCouvertMesa = rel.bCouvertComanda = false;
    rel.fValorCouvertMascMesa = rel.fValorCouvertFemMesa = Currency();
    rel.fValorCouvertMascComanda = rel.fValorCouvertFemComanda = Currency();
    rel.AbreDatasets(venda);
    // v refers to data inside rel, so it may be used only while rel lives; the report lines take
    // their texts from it before the return.
    const VendaMesaRep &v = rel.qrVendaMesaRep;
    using settings_print::LinhaBobina;
    QList<LinhaBobina> l;
    l << LinhaBobina{QStringLiteral("lbConferencia"), QStringLiteral("*** CUPOM PARA SIMPLES CONFERENCIA *** "), true}
      << LinhaBobina{QStringLiteral("lbNaoFiscal"), QStringLiteral("*** NAO É DOCUMENTO FISCAL ***"), true};
    l << rel.linhasEmpresa();
    const auto dh = [](const QDateTime &d) { return d.toString(QStringLiteral("dd/MM/yyyy hh:mm")); };
    l << LinhaBobina{QStringLiteral("lbMesa"), v.descricao_mesa, true}
      << LinhaBobina{QStringLiteral("lbCliente"), QStringLiteral("Cliente: ") + v.obs_mesa}
      << LinhaBobina{QStringLiteral("lbAbertura"), QStringLiteral("Abertura: ") + dh(v.data_abertura)}
      << LinhaBobina{QStringLiteral("lbFechamento"), QStringLiteral("Fechamento: ") + dh(v.data_atual)}
      << LinhaBobina{QStringLiteral("lbRecibo"), QStringLiteral("*** RECIBO DE PAGAMENTO ***"), true}
      << LinhaBobina{QStringLiteral("lbForma"), QStringLiteral("[sFormaPag]")}
      << LinhaBobina{QStringLiteral("lbValor"), QStringLiteral("[sValor]"), true}
      << LinhaBobina{QStringLiteral("lbSistema"), QStringLiteral("Sistema desenvolvido por Vantora")};
    // The two bracketed lines above are placeholders, filled through the variables inserted here.
    // The names must match: "[sValor]" becomes the text passed in sValor, such as "R$: 25,00".
    auto r = settings_print::RelatorioBobina(QStringLiteral("Recibo ") + v.descricao_mesa, l);
    r->variables.insert(QStringLiteral("sFormaPag"), sFormaPag);
    r->variables.insert(QStringLiteral("sValor"), sValor);
    return r;
}

} // namespace tables
