/*
 * Runs a self-service weighing station: a customer's comanda is read, the plate is weighed, a
 * ticket is printed and the item is added to that comanda's sale. Reading a comanda finds or opens
 * its sale and lets a one-second timer poll the scale. The first positive weight stops the timer
 * and starts a chain of delayed steps: print and record, wait for the plate to leave, reset.
 * m_estado and ComandaLida decide which events are accepted, while m_idVenda and Pesodeleitura
 * carry the sale and weight through the chain.
 */
#include "tables/uAutopeso.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/uFuncoes.h"
#include "platform/DAZuPosPrinter.h"
#include "settings_print/Balanca.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "tables/RegrasMesa.h"
#include "tables/VendaMesa.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace tables {

using namespace core;

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kInformeComanda = QStringLiteral("Informe a Comanda no Leitor");

// Values taken from data go through here, while the print tags in TextoPesagem are added outside
// it. Text from a register is thus kept apart from the ticket's own formatting commands.
QString literal(const QString &texto)
{
    return platform::TextoLiteralPOS(texto);
}

// A failed reading arrives as a negative whole quantity. Dividing the raw value by the scale
// recovers the code: a quantity of -1.000 gives -1.
int codigoPeso(Quantity peso)
{
    return int(peso.raw() / Quantity::Scale);
}

} // namespace

// Builds one ticket in two parts: the company's heading with the detailed weighing line, then,
// after blank lines, a larger stub with product, comanda and amount. It depends only on its
// arguments, the time included, so equal input gives equal text.
QString TextoPesagem(const settings_print::CupomEmpresa &empresa, const QString &descricao, Currency valorKg, Quantity peso,
                     Currency valor, const QString &comanda, const QDateTime &hora)
{
    QString t;
    t += QStringLiteral("</ae>") + literal(empresa.emp_003) + kCrLf;
    // The two fields of 40 and 8 fill the same 48 columns as the line that follows.
    t += literal(AcertaTexto(empresa.cep_004, QStringLiteral("E"), 40) + AcertaTexto(empresa.emp_007, QStringLiteral("E"), 8)) + kCrLf;
    t += literal(AcertaTexto(empresa.cep_003, QStringLiteral("E"), 48)) + kCrLf;
    t += QStringLiteral("FONE: ") + literal(AcertaTexto(empresa.emp_013, QStringLiteral("E"), 40)) + kCrLf;
    t += QStringLiteral("</linha_simples>") + kCrLf;
    t += QStringLiteral("<n>PESAGEM AUTOMÁTICA </n>") + kCrLf;
    t += QStringLiteral("hora da Pesagem:   ") + hora.toString(QStringLiteral("dd/MM/yyyy hh:mm")) + kCrLf;
    t += QStringLiteral("</linha_simples>") + kCrLf;
    t += QStringLiteral("Descrição do item          Valor  Qtde.    Total") + kCrLf;
    t += QStringLiteral("</linha_simples>") + kCrLf;
    // These columns take 9 + 7 + 9 = 25 places, which with the 23 for the description make 48.
    // They must stay in step with the fixed heading above, where Valor ends at column 32, Qtde. at
    // 39 and Total at 48.
    const QString colunas = AcertaTexto(valorKg.toBr(2, false), QStringLiteral("D"), 9)
                            + AcertaTexto(peso.toBr(3), QStringLiteral("D"), 7)
                            + AcertaTexto(valor.toBr(2, false), QStringLiteral("D"), 9);
    t += literal(QuebraLinhaItemCupom(descricao, 23, QString(), colunas));
    t += kCrLf.repeated(5);
    t += QStringLiteral("</fn></ce><e><n>") + literal(descricao) + QStringLiteral("</n></e>") + kCrLf;
    t += QStringLiteral(" <e><n>COMANDA: ") + literal(comanda) + QStringLiteral("</n></e>") + kCrLf;
    t += QStringLiteral(" <e><n>") + valor.toBr(2, false) + QStringLiteral("</n></e>") + kCrLf;
    t += kCrLf;
    t += QStringLiteral("</corte_total>") + kCrLf;
    return t;
}

// Only the unstable weight gets its own text here, since the customer can act on it by lifting the
// plate. Every other code keeps the shared scale message.
QString MotivoPesoAutopeso(int codigo)
{
    if (codigo == platform::peso_balanca::Instavel)
        return QStringLiteral("Peso instável. Retire o Prato");
    return settings_print::MotivoPesoBalanca(codigo);
}

// Builds the screen, then loads the product sold by weight. The timer starts only as the last
// step, so no tick can run before the product and its price are known.
TFmAutopeso::TFmAutopeso(QWidget *owner) : TfrmModelo(owner)
{
    setWindowTitle(QStringLiteral("Sistema de Auto pesagem Vantora"));
    auto *form = new QFormLayout(pnPrincipal);
    lbProduto = new QLabel(pnPrincipal);
    lbPrecoKilo = new QLabel(pnPrincipal);
    lbPeso = new QLabel(pnPrincipal);
    lbStatus = new QLabel(pnPrincipal);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbValor = new QLabel(pnPrincipal);
    edComanda = new QLineEdit(pnPrincipal);
    edComanda->setObjectName(QStringLiteral("edComanda"));
    // Only digits can be typed, but a long row of them can still exceed an int, so edComandaReturn
    // checks the conversion as well.
    edComanda->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edComanda));
    form->addRow(QStringLiteral("Produto"), lbProduto);
    form->addRow(QStringLiteral("Preço por Kilo"), lbPrecoKilo);
    form->addRow(QStringLiteral("Peso do Prato"), lbPeso);
    form->addRow(lbStatus);
    form->addRow(QStringLiteral("Valor a Pagar(R$)"), lbValor);
    form->addRow(QStringLiteral("COMANDA"), edComanda);
    conecta(edComanda, &QLineEdit::returnPressed, this, [this] { edComandaReturn(); });

    // Every pause of the weighing goes through this member, so replacing it changes the timing of
    // the whole chain. The default does not block the screen, and because the timer is bound to
    // this window, a step still pending when the window is destroyed never runs.
    espera = [this](int ms, std::function<void()> continuar) {
        QTimer::singleShot(ms, this, [continuar = std::move(continuar)] { guarded(continuar); });
    };
    tmrLeitura = new QTimer(this);
    tmrLeitura->setInterval(1000);
    connect(tmrLeitura, &QTimer::timeout, this, [this] { guardedFundo([this] { tmrLeituraTimer(); }); });

    if (settings_print::chaves::CKUTILIZABALANCA.ler())
        settings_print::ConfiguraBalanca(balanca);
    // Zero or a negative setting falls back to one second. This limit serves the check for the
    // plate's removal; the periodic reading uses its own fixed 1000.
    iTimeOutBalanca = settings_print::chaves::EDBALANCATIMEOUT.ler();
    if (iTimeOutBalanca <= 0)
        iTimeOutBalanca = 1000;

    sCodProduto = settings_print::chaves::EDTPRODUTOBALANCA.ler().trimmed();
    bool numero = false;
    const int idProduto = sCodProduto.toInt(&numero);
    // A product code that is not a number skips the query and leaves an empty result, so it ends
    // in the same message as a code that does not exist for this company.
    const Result p = numero ? conexao().exec(QStringLiteral("select mat_003, mat_008 from materiais where mat_001 = :id and emp_001 = :emp"),
                                             Params{{QStringLiteral("id"), idProduto}, {QStringLiteral("emp"), RecProj().iEmp}})
                            : Result();
    if (p.isEmpty()) {
        aviso(QStringLiteral("Produto não configurado!\r\n\r\nAcesse o menu configurações, aba balança e selecione o produto que "
                             "será utilizado no AUTOPESO!"),
              QStringLiteral("Atenção"));
        // Leaving the constructor by exception means the window never comes to exist without a
        // product.
        throw Abort();
    }
    // Description and price are read once. A price changed in the register takes effect here only
    // when the window is opened again.
    DescricaoProd = p.field(0, 0).asString();
    Valorkg = p.field(0, 1).asCurrency();
    lbProduto->setText(DescricaoProd);
    lbPrecoKilo->setText(QStringLiteral("R$ ") + Valorkg.toBr(2));
    status(kInformeComanda, "#347C17");
    zeraTela();
    tmrLeitura->start();
}

// The window can be closed in the middle of a weighing, so the scale is released here too and not
// only in finaliza().
TFmAutopeso::~TFmAutopeso()
{
    silenciaControles(this);
    balanca.Desativar();
}

void TFmAutopeso::status(const QString &texto, const char *cor)
{
    lbStatus->setText(texto);
    lbStatus->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(cor)));
}

// Resets only what is displayed; the weight held in Pesodeleitura is untouched.
void TFmAutopeso::zeraTela()
{
    lbPeso->setText(QStringLiteral("0,000 Kg"));
    lbValor->setText(QStringLiteral("R$ 0,00"));
}

// Takes the comanda typed or scanned and, if it is accepted, prepares its sale for the next plate.
// Each refusal leaves ComandaLida false, so the timer does not read the scale for it.
void TFmAutopeso::edComandaReturn()
{
    const QString texto = edComanda->text().trimmed();
    // While a plate is being recorded or removed, m_idVenda belongs to it; another code accepted
    // now could send the item to the wrong sale. While only waiting for a plate, a new code simply
    // replaces the previous one.
    if (texto.isEmpty() || m_estado == Estado::Pesando || m_estado == Estado::AguardandoRetirada)
        return;
    edComanda->clearFocus();
    Connection &c = conexao();
    const int emp = RecProj().iEmp;
    // The previous comanda is dropped before the new one is checked, so that a refused code cannot
    // leave the next plate on the old sale.
    ComandaLida = false;
    m_idVenda = 0;
    m_estado = Estado::AguardandoComanda;
    bool ok = false;
    const int numero = texto.toInt(&ok);
    // Outside the company's comanda numbers a misread code would open a stray sale.
    if (!ok || !lerFaixaComanda(c, emp).contem(numero)) {
        informacao(QStringLiteral("Comanda inexistente!"), windowTitle());
        return;
    }
    std::optional<LinhaVendaAberta> linha = buscaVendaAberta(c, emp, numero, tipo_venda::Comanda);
    if (!linha) {
        DadosAbertura d;
        d.id_empresa = emp;
        d.tipo = tipo_venda::Comanda;
        d.comanda = numero;
        d.id_usuario = RecProj().iUsuario;
        d.id_caixa = RecProj().iIDCaixa;
        d.terminal = NomeDoTerminal();
        // Opened meanwhile at another terminal: the opening hands that sale back.
        linha = buscaVendaAbertaPorId(c, emp, insereVendaMesa(c, d).id_venda);
    }
    if (linha && linha->status == situacao::AguardandoLiberacao) {
        status(QStringLiteral("Comanda %1 fechada, aguardando liberação. Nenhum item lançado.").arg(numero), "#FF0000");
        edComanda->clear();
        edComanda->setFocus();
        return;
    }
    // The opening may have returned a sale that was already there, so the row is checked again. It
    // must be this very comanda, either open or with its bill printed.
    if (!linha || linha->tipo_venda != tipo_venda::Comanda || linha->nro_mesa != numero
        || (linha->status != situacao::Aberta && linha->status != situacao::ContaImpressa))
        return;
    m_idVenda = linha->id_venda;
    // The text is kept as it was entered, so 007 is printed as 007 on the ticket although the sale
    // is looked up by number 7.
    m_comandaLida = texto;
    ComandaLida = true;
    m_estado = Estado::AguardandoPrato;
    // Starting the timer again restarts its interval, so the first reading comes a full second
    // after the comanda. It is also what resumes polling after pesa() stopped it.
    tmrLeitura->start();
}

// The result has three meanings: no value when the scale failed and the error was already shown, a
// negative value for a code from the scale, and zero or more for a weight. Callers must check them
// in that order.
std::optional<Quantity> TFmAutopeso::lePeso(int timeOutMs)
{
    try {
        // The port is closed and opened again for every reading, so a scale that was switched off
        // or unplugged can recover on a later attempt.
        if (balanca.Ativo())
            balanca.Desativar();
        balanca.Ativar();
        return balanca.LePeso(timeOutMs);
    } catch (const platform::EDAZuException &e) {
        erro(QStringLiteral("Erro ao obter o peso da balança! Verifique se a balança está ligada e conectada ao computador e se "
                            "as configurações estão corretas.\r\n")
                 + e.message() + QStringLiteral(" EDAZuBALException"),
             QStringLiteral("Atenção"));
        return std::nullopt;
    }
}

// Runs once a second and does nothing while a plate is already being handled. Without a comanda it
// only keeps the prompt on screen and the focus in the field, ready for the reader.
void TFmAutopeso::tmrLeituraTimer()
{
    if (m_lendo || m_estado == Estado::Pesando || m_estado == Estado::AguardandoRetirada)
        return;
    if (!ComandaLida) {
        status(kInformeComanda, "#347C17");
        zeraTela();
        edComanda->setFocus();
        return;
    }
    // A box shown by a failed reading must not let the next tick read again underneath it.
    m_lendo = true;
    const std::optional<Quantity> peso = lePeso(1000);
    m_lendo = false;
    if (!peso)
        return;
    // A negative value is a code and must not reach the price calculation. The state is unchanged,
    // so the next tick reads again.
    if (*peso < Quantity()) {
        const int codigo = codigoPeso(*peso);
        status(MotivoPesoAutopeso(codigo), codigo == platform::peso_balanca::Instavel ? "#C34A2C" : "#FF0000");
        return;
    }
    if (peso->isZero()) {
        status(QStringLiteral("Coloque o Prato"), "#4CC417");
        zeraTela();
        return;
    }
    // From here on this weight is the one used for the price, the ticket, the item and the check
    // that the plate has left.
    Pesodeleitura = *peso;
    pesa();
}

void TFmAutopeso::pesa()
{
    // Polling stops before the pause begins; a tick during the weighing could otherwise start a
    // second one for the same plate.
    tmrLeitura->stop();
    m_estado = Estado::Pesando;
    status(QStringLiteral("Estabilizando a Balança"), "#E66C2C");
    espera(2000, [this] { registraPesagem(); });
}

void TFmAutopeso::registraPesagem()
{
    const Currency valor = Pesodeleitura * Valorkg;
    lbPeso->setText(Pesodeleitura.toBr(3) + QStringLiteral(" Kg"));
    lbValor->setText(QStringLiteral("R$ ") + valor.toBr(2));
    status(QStringLiteral("Imprimindo Comanda"), "#EAC117");
    Connection &c = conexao();
    const int emp = RecProj().iEmp;
    guarded([&] {
        const QString texto = TextoPesagem(settings_print::CarregaEmpresaCupom(c, emp), DescricaoProd, Valorkg, Pesodeleitura,
                                           valor, m_comandaLida, agora());
        settings_print::ImprimirTextoPOS(QStringLiteral("CAIXA"), texto);
    });
    guarded([&] {
        Transaction t(c);
        // The sale may have been closed since the comanda was read: nothing goes into it then.
        const Result v = c.exec(QStringLiteral("select sit_001 from venda where ven_001 = :venda and emp_001 = :emp for update"),
                                Params{{QStringLiteral("venda"), m_idVenda}, {QStringLiteral("emp"), emp}});
        // A sale that is no longer there counts as status 0, which is neither of the accepted
        // ones, and gets the same refusal. Returning before the commit records nothing.
        const int sit = v.isEmpty() ? 0 : v.field(0, 0).asInt();
        if (sit != situacao::Aberta && sit != situacao::ContaImpressa) {
            aviso(QStringLiteral("A comanda %1 não está mais aberta. Nenhum item lançado.").arg(m_comandaLida), windowTitle());
            return;
        }
        const int item = proximoItem(c, emp, m_idVenda);
        // The weight is stored both as the quantity and as the quantity to print. The item's
        // status is 4, one of those that count towards the sale's total.
        c.exec(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, quantidade_impressao, ite_003, "
                              "ite_004, ite_005, ite_006, gar_001, ite_013, b_venda_tamanho, tamanho, item_fracionado, desconto, "
                              "ite_012, sit_001, ite_011, ite_008) values (:emp, :venda, :item, :produto, :peso, :peso, :valorkg, "
                              ":valor, :valor, null, :garcom, 0, false, null, null, 0, 'N', 4, 'N', 'N')"),
               Params{{QStringLiteral("emp"), emp},
                      {QStringLiteral("venda"), m_idVenda},
                      {QStringLiteral("item"), item},
                      {QStringLiteral("produto"), sCodProduto.toInt()},
                      {QStringLiteral("peso"), QVariant::fromValue(Pesodeleitura)},
                      {QStringLiteral("valorkg"), QVariant::fromValue(Valorkg)},
                      {QStringLiteral("valor"), QVariant::fromValue(valor)},
                      {QStringLiteral("garcom"), RecProj().iUsuario}});
        // The total is recalculated after the insert and inside the same transaction, so other
        // terminals see the item and the new total together or not at all.
        AtualizaTotalVenda(c, emp, m_idVenda);
        t.commit();
    });
    espera(3000, [this] { aguardaRetirada(); });
}

// Repeats itself every five seconds for as long as the scale shows exactly the recorded weight.
// With 0.500 recorded, another 0.500 keeps waiting. Any other outcome, such as zero, a different
// weight, a code or a failed reading, ends the cycle, so a broken scale cannot hold the station
// here.
void TFmAutopeso::aguardaRetirada()
{
    m_estado = Estado::AguardandoRetirada;
    const std::optional<Quantity> peso = lePeso(iTimeOutBalanca);
    if (peso && *peso == Pesodeleitura) {
        status(QStringLiteral("Retire o Prato"), "#6698FF");
        espera(5000, [this] { aguardaRetirada(); });
        return;
    }
    finaliza();
}

// Returns to the state in which edComandaReturn accepts a code. The timer stays stopped after a
// weighing until the next comanda is accepted, so the scale can be released here.
void TFmAutopeso::finaliza()
{
    status(kInformeComanda, "#347C17");
    zeraTela();
    ComandaLida = false;
    m_idVenda = 0;
    m_estado = Estado::AguardandoComanda;
    edComanda->clear();
    edComanda->setFocus();
    balanca.Desativar();
}

} // namespace tables
