/*
 * Issues and cancels the coupon of a closed sale on a fiscal printer, taking card payments through
 * a TEF client on the way. Emitir refuses a sale that already carries a document, loads header,
 * items and payments into the object's fields, has EmitirECF drive the printer, then writes the
 * coupon number on the sale. The TEF client works back through the handlers LigaEventosTEF
 * installs, which act on the same printer, so one coupon is driven from both sides. Printer
 * commands follow a fixed order: open, items, subtotal, footer data, payments, close. Cancelar
 * reaches only the printer's latest coupon.
 */
#include "fiscal/GerarECF.h"

#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/uFuncoesCaixa.h"
#include "fiscal/GravacaoFiscalVenda.h"
#include "platform/BibliotecaDispositivo.h"
#include "platform/Excecao.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QThread>
#include <QWidget>

#include <algorithm>

namespace fiscal {

namespace ch = settings_print::chaves;
using platform::TDAZuECFEstado;

// Has to equal the client's question letter for letter: the yes/no handler in LigaEventosTEF
// compares the whole text and answers no without a dialog when it matches.
const QString kPerguntaOutraFormaPagamento =
    QStringLiteral("Gostaria de continuar a transação com outra(s) forma(s) de pagamento ?");

namespace {

// The newest closing wins when a sale has several (highest enc_001). The join on encerravenda is
// an inner one, so an unclosed sale gives no row and ObterDadosVenda raises; customer, city and
// state are left joins, so a sale lacking them still gives its row. The CPF and name typed on the
// sale come before those of the customer record.
const QString kSqlCabecalho = QStringLiteral(R"(
select coalesce(nullif(trim(ev.ven_cpfconsum), ''), c.cli_004) as "CpfCnpjCliente",
       coalesce(nullif(trim(v.nome_cliente), ''), c.cli_002) as "Cliente",
       est.est_003 as "EMIT_UF", coalesce(em.crt_codigo, 0) as "Regime",
       c.cep_004 as logradouro, c.cli_008 as numero, c.cli_009 as complemento, c.cep_003 as bairro,
       c.cidade_desc as municipio, c.uf as estado,
       ev.enc_007 as "Descto", ev.enc_006 as "Acresc", ev.enc_001 as "ENC_001"
  from venda v
  join encerravenda ev on ev.ven_001 = v.ven_001 and ev.emp_001 = v.emp_001
  join empresas em on em.emp_001 = v.emp_001
  left join cidades cid on cid.cid_001 = em.cid_001
  left join estados est on est.est_001 = cid.est_001
  left join clientes c on c.cli_001 = v.cli_001 and c.emp_001 = v.emp_001
 where v.ven_001 = :VENDA and v.emp_001 = :EMPRESA
 order by ev.enc_001 desc
 limit 1)");

// Only the columns; SqlItensFiscaisVenda builds the whole statement around them. The unit price is
// worked back from the line total, and nullif turns a zero quantity into a null price instead of a
// division error.
const QString kSqlProdutos = QStringLiteral(R"(
       m.mat_001 as codigo, m.mat_003 as descricao, u.uni_003 as "Unidade", i.ite_002 as "Quant",
       round(i.ite_005 / nullif(i.ite_002, 0), 3) as "Unitario",
       m.cst_consumidor as "ICMS_CST", m.cso_codigo as "ICMS_CSOSN", m.icms as "ICMS_Perc")");

// The payments of the closing being issued, those without card transactions first.
const QString kSqlPagamentos = QStringLiteral(R"(
select case when f.b_tef then 1 else 0 end as "ORDEM_TEF",
       )") + core::sqlValorRecebidoPagamento(QStringLiteral("p")) + QStringLiteral(R"( as "Valor", p.ite_001 as "nPagto", f.codigo_ecf,
       f.for_002 as descricao_forma, f.b_tef
  from encerravenda ev
  join encerravendaitem p on p.enc_001 = ev.enc_001 and p.emp_001 = ev.emp_001
  join formapgto f on f.emp_001 = p.emp_001 and f.for_001 = p.id_formapgto
 where ev.ven_001 = :VENDA and ev.emp_001 = :EMPRESA and ev.enc_001 = :ENC
 order by 1, p.ite_001)");

// Halves go to the even cent: 2.345 becomes 2.34 and 2.355 becomes 2.36.
Currency par2(Currency v) { return v.roundTo(2, core::RoundMode::HalfEven); }

// Two decimals with the terminal's decimal point.
QString valorLocal(Currency v)
{
    QString t = par2(v).toString(2);
    return t.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

// rate / 100 × base to two decimals, halves to even.
Currency percentualPar(Currency taxa, Currency base)
{
    // Both raw values carry four decimals and the rate is a percentage, so dividing by 10^8 leaves
    // whole cents, and times 100 restores the raw scale. 18% of 10.25: 180000 × 102500 =
    // 18450000000, divided gives 184.5, to even 184, which is 1.84. The 128-bit product keeps
    // large amounts from overflowing.
    const __int128 p = __int128(taxa.raw()) * base.raw(); // scale 10^8, times 100
    return Currency::fromRaw(platform::divRound(p, 100000000, core::RoundMode::HalfEven) * 100);
}

// These codes skip the rate check in EmitirECF because codigoTributo sends them as letters, with
// no rate to look up. Both functions must list the same codes: one known only here would reach the
// printer as an unchecked rate.
bool isento(const QString &cst)
{
    static const QStringList codigos{QStringLiteral("40"),  QStringLiteral("41"),  QStringLiteral("60"),
                                     QStringLiteral("400"), QStringLiteral("300"), QStringLiteral("500")};
    return codigos.contains(cst);
}

// The tax code VendeItem receives: a letter pair for the codes isento lists, otherwise the rate as
// text, for instance "18,00" where the locale uses a decimal comma. The comparison is on the exact
// text, so a CST has to arrive already padded to two digits.
QString codigoTributo(const GerarECF::Produto &p)
{
    const QString &c = p.ICMS_CSTCSOSN;
    if (c == QLatin1String("40") || c == QLatin1String("400"))
        return QStringLiteral("II");
    if (c == QLatin1String("41") || c == QLatin1String("300"))
        return QStringLiteral("NN");
    if (c == QLatin1String("60") || c == QLatin1String("500"))
        return QStringLiteral("FF");
    return valorLocal(p.ICMS_Perc);
}

// Asks the printer each time, since the state changes between commands; the handlers use it to
// pick the non-fiscal or the coupon version of the same operation.
bool naoFiscal(platform::FiscalPrinter &ecf) { return ecf.Estado() == TDAZuECFEstado::estNaoFiscal; }

// 1 when the printer carried the command out, 0 when it raised.
int executa(const std::function<void()> &comando)
{
    // The handlers report to the TEF client by this number, so an error from the printer ends here
    // and its text is dropped.
    try {
        comando();
        return 1;
    } catch (const std::exception &) {
        return 0;
    }
}

} // namespace

// One instance for the whole process, created at first use. Its function members, when set,
// replace the printer library, the TEF library and the real wait.
AmbienteECF &ambienteECF()
{
    static AmbienteECF a;
    return a;
}

platform::ConfiguracaoECF ConfiguracaoImpressoraFiscal()
{
    platform::ConfiguracaoECF c;
    c.Porta = ch::CBECFPORTA.ler();
    c.Modelo = ch::CBECFMODELO.ler(0);
    // Speed and data bits are stored as text, hence the text defaults; a text that is not a number
    // becomes 0.
    c.Baud = ch::CBECFBAUD.ler(QStringLiteral("9600")).toInt();
    c.DataBits = ch::CBECFDATABITS.ler(QStringLiteral("8")).toInt();
    c.Parity = ch::CBECFPARITY.ler(0);
    c.StopBits = ch::CBECFSTOPBITS.ler(0);
    c.HandShake = ch::CBECFHANDSHAKING.ler(0);
    c.Retentar = ch::CKECFTENTARNOVAMENTE.ler(false);
    c.ExibeMensagem = ch::CKECFEXIBEMSG.ler(false);
    c.ArredondaPorQtd = ch::CKECFARREDONDAPORQTD.ler(false);
    c.ArredondaItemMFD = ch::CKECFARREDONDAMENTOITEMMFD.ler(false);
    c.TimeOut = ch::EDECFTIMEOUT.ler(0);
    c.IntervaloAposComando = ch::EDECFINTERVALOAPOSCOMANDO.ler(0);
    c.MaxLinhasBuffer = ch::EDECFLINBUF.ler(0);
    c.PaginaDeCodigo = ch::EDECFPAGINACODIGO.ler(0);
    c.MsgTrabalhando = ch::EDECFMSGTRABALHANDO.ler();
    c.MsgAguarde = ch::EDECFMSGAGUARDE.ler();
    // Fixed here rather than read from the settings, so mouse and keyboard are not blocked
    // whatever the terminal has configured.
    c.BloqueiaMouseTeclado = false;
    return c;
}

// A factory set in ambienteECF takes precedence over the configured library. The printer comes
// back neither configured nor active; the GerarECF constructor does both.
std::shared_ptr<platform::FiscalPrinter> CriaImpressoraFiscal()
{
    if (ambienteECF().impressora)
        return ambienteECF().impressora();
    return platform::CarregaFiscalPrinter(ch::EDECFBIBLIOTECA.ler());
}

// Gives null when there is no factory in ambienteECF and no library in the settings. That is no
// error at this point: GerarECF::tef raises only when a card payment really needs the client.
std::shared_ptr<platform::TefClient> CriaClienteTEF()
{
    std::shared_ptr<platform::TefClient> t;
    if (ambienteECF().tef)
        t = ambienteECF().tef();
    else if (!ch::EDTEFBIBLIOTECA.ler().trimmed().isEmpty())
        t = platform::CarregaTefClient(ch::EDTEFBIBLIOTECA.ler());
    if (!t)
        return t;
    platform::ConfiguracaoTEF c;
    c.MultiplosCartoes = true;
    c.AutoAtivarGP = true;
    c.CHQEmGerencial = true;
    c.AutoEfetuarPagamento = false;
    c.EsperaSleep = ch::EDTEFESPERASLEEP.ler(250);
    c.EsperaSTS = ch::EDTEFESPERASTS.ler(7);
    c.TrocoMaximo = ch::EDTEFVALORMAXSAQUE.ler(Currency());
    c.SuportaSaque = ch::CKTEFSUPORTASAQUE.ler(true);
    c.SuportaDesconto = ch::CKTEFSUPORTADESCONTO.ler(true);
    t->Configura(c);
    platform::IdentificacaoTEF id;
    id.NomeAplicacao = QGuiApplication::applicationDisplayName();
    id.RazaoSocial = core::RecProj().sEmp;
    id.SoftHouse = core::RecProj().sSoftwareHouse;
    id.VersaoAplicacao = QCoreApplication::applicationVersion();
    t->Identifica(id);
    return t;
}

// Blocks the thread for the whole interval and handles pending events just once afterwards, so
// long waits are made of short calls to keep the screen alive. A function set in ambienteECF
// replaces both the sleep and the event handling.
void EsperaECF(int ms)
{
    if (ambienteECF().espera) {
        ambienteECF().espera(ms);
        return;
    }
    QThread::msleep(static_cast<unsigned long>(ms));
    QCoreApplication::processEvents();
}

// Gives the client its way to the printer and the operator. The handlers keep plain pointers to
// both objects, so these must outlive the handlers or the handlers must be removed first, as the
// GerarECF destructor does.
void LigaEventosTEF(platform::TefClient &tef, platform::FiscalPrinter &ecf, int tipoTEF, bool mensagensOperador)
{
    using platform::TDAZuTEFDOperacaoECF;
    using platform::TDAZuTEFDOperacaoMensagem;
    platform::TefEventos &ev = tef.eventos;
    platform::FiscalPrinter *e = &ecf;
    platform::TefClient *t = &tef;

    ev.aguardaResposta = [](const QString &, int) { QCoreApplication::processEvents(); };

    ev.infoECF = [e, t, tipoTEF](platform::TDAZuTEFDInfoECF info) -> QString {
        // The client may ask while the port is closed, so the printer is activated on demand.
        if (!e->Ativo()) {
            try {
                e->Ativar();
            } catch (const std::exception &) {
                // With the printer unreachable, a state question still gets the answer "R" when
                // the client is not yet initialised and its type is CliSiTef or VeSPague. Any
                // other combination passes the printer's error on.
                if (!t->Inicializado(tipoTEF) && info == platform::TDAZuTEFDInfoECF::ineEstadoECF &&
                    (tipoTEF == platform::gpCliSiTef || tipoTEF == platform::gpVeSPague))
                    return QStringLiteral("R");
                throw;
            }
        }
        switch (info) {
        case platform::TDAZuTEFDInfoECF::ineSubTotal: {
            // What is still to be paid, not the coupon total: a subtotal of 100.00 with 30.00
            // already paid answers "70.00", with a point whatever the locale.
            const Currency subtotal = e->Subtotal();
            return (subtotal - e->TotalPago()).toString(2);
        }
        case platform::TDAZuTEFDInfoECF::ineTotalAPagar: return QStringLiteral("0");
        case platform::TDAZuTEFDInfoECF::ineEstadoECF:
            // One letter per state; a state without its own case, such as a blocked or unknown
            // one, becomes "O".
            switch (e->Estado()) {
            case TDAZuECFEstado::estLivre: return QStringLiteral("L");
            case TDAZuECFEstado::estVenda: return QStringLiteral("V");
            case TDAZuECFEstado::estPagamento: return QStringLiteral("P");
            case TDAZuECFEstado::estRelatorio: return QStringLiteral("R");
            case TDAZuECFEstado::estNaoFiscal: return QStringLiteral("N");
            default: return QStringLiteral("O");
            }
        }
        return QString();
    };

    // Only the OK and yes/no messages can return true; for the others the result stays false and
    // carries no answer.
    ev.exibeMensagem = [mensagensOperador](TDAZuTEFDOperacaoMensagem op, const QString &texto) -> bool {
        bool r = false;
        switch (op) {
        case TDAZuTEFDOperacaoMensagem::opmOK:
            r = core::dialogs().message({texto, QStringLiteral("Atenção"), core::MsgIcon::Information}) ==
                core::MsgResult::Ok;
            break;
        case TDAZuTEFDOperacaoMensagem::opmYesNo:
            // Answered no without asking: the payments are those the sale was closed with, and
            // EmitirECF goes through that fixed list.
            if (texto == kPerguntaOutraFormaPagamento)
                r = false;
            else
                r = core::dialogs().message({texto, QStringLiteral("Atenção"), core::MsgIcon::Question,
                                             core::MsgButtons::YesNo, core::MsgResult::No}) == core::MsgResult::Yes;
            break;
        case TDAZuTEFDOperacaoMensagem::opmDestaqueVia:
            if (mensagensOperador) {
                // The tear-off prompt again every 200 ms for 3 seconds after it was first closed.
                core::informacao(texto);
                for (int ms = 0; ms < 3000; ms += 200) {
                    EsperaECF(200);
                    core::informacao(texto);
                }
            } else {
                // Without operator messages the same 3 seconds pass in 15 waits of 200 ms, with
                // events handled between them, leaving time to tear the slip off. GerarECF comes
                // this way, since it installs the handlers with the flag off.
                for (int ms = 0; ms < 3000; ms += 200)
                    EsperaECF(200);
            }
            break;
        case TDAZuTEFDOperacaoMensagem::opmExibirMsgOperador:
        case TDAZuTEFDOperacaoMensagem::opmExibirMsgCliente:
            if (mensagensOperador && !texto.trimmed().isEmpty())
                core::informacao(texto);
            break;
        case TDAZuTEFDOperacaoMensagem::opmRemoverMsgOperador:
        case TDAZuTEFDOperacaoMensagem::opmRemoverMsgCliente: break;
        }
        QCoreApplication::processEvents();
        return r;
    };

    ev.comandaECF = [e](TDAZuTEFDOperacaoECF op) -> int {
        // The state query inside naoFiscal also runs under executa, so a printer that cannot even
        // tell its state is reported as 0 instead of raising into the client.
        return executa([&] {
            const QString rodape = core::RecProj().sInfoDevSistema1;
            switch (op) {
            case TDAZuTEFDOperacaoECF::opeAbreGerencial: e->AbreRelatorioGerencial(); break;
            case TDAZuTEFDOperacaoECF::opePulaLinhas:
                e->PulaLinhas(e->LinhasEntreCupons());
                e->CortaPapel();
                EsperaECF(200);
                break;
            case TDAZuTEFDOperacaoECF::opeSubTotalizaCupom:
                if (naoFiscal(*e))
                    e->SubtotalizaNaoFiscal(Currency(), rodape);
                else
                    e->SubtotalizaCupom(Currency(), rodape);
                break;
            // EmitirECF does not close a coupon that had card payments; the closing comes through
            // this command, with the same footer text.
            case TDAZuTEFDOperacaoECF::opeFechaCupom:
                if (naoFiscal(*e))
                    e->FechaNaoFiscal(rodape);
                else
                    e->FechaCupom(rodape);
                break;
            case TDAZuTEFDOperacaoECF::opeCancelaCupom:
                if (naoFiscal(*e))
                    e->CancelaNaoFiscal();
                else
                    e->CancelaCupom();
                break;
            case TDAZuTEFDOperacaoECF::opeFechaGerencial:
            case TDAZuTEFDOperacaoECF::opeFechaVinculado: e->FechaRelatorio(); break;
            // Nothing is sent to the printer, yet the client gets 1, as for a command carried out.
            case TDAZuTEFDOperacaoECF::opeImprimePagamentos: break;
            }
        });
    };

    ev.abreVinculado = [e](const QString &coo, const QString &indice, Currency valor) {
        return executa([&] { e->AbreCupomVinculado(coo, indice, valor); });
    };

    ev.imprimeVia = [e](platform::TDAZuTEFDTipoRelatorio tipo, const QString &texto) {
        return executa([&] {
            if (tipo == platform::TDAZuTEFDTipoRelatorio::trGerencial)
                e->LinhaRelatorioGerencial(texto);
            else
                e->LinhaCupomVinculado(texto);
        });
    };

    // Registers the amount on whichever document is open. EmitirECF calls the printer's
    // EfetuaPagamento itself only for payments that do not use TEF.
    ev.efetuaPagamento = [e](const QString &indice, Currency valor) {
        return executa([&] {
            if (naoFiscal(*e))
                e->EfetuaPagamentoNaoFiscal(indice, valor);
            else
                e->EfetuaPagamento(indice, valor);
        });
    };

    ev.subTotaliza = [e](Currency valor) {
        return executa([&] {
            if (naoFiscal(*e))
                e->SubtotalizaNaoFiscal(valor, core::RecProj().sInfoDevSistema2);
            else
                e->SubtotalizaCupom(valor, core::RecProj().sInfoDevSistema2);
        });
    };

    // Leaves no document open before the client cancels: an open coupon is cancelled, an open
    // report closed, and anything else goes through the printer's error correction. Unlike the
    // command handlers it is not under executa, so a printer error reaches the client.
    ev.antesCancelarTransacao = [e] {
        switch (e->Estado()) {
        case TDAZuECFEstado::estVenda:
        case TDAZuECFEstado::estPagamento: e->CancelaCupom(); break;
        case TDAZuECFEstado::estRelatorio: e->FechaRelatorio(); break;
        default: e->CorrigeEstadoErro(); break;
        }
    };

    ev.restauraFoco = [] {
        if (QWidget *w = QApplication::activeWindow())
            w->activateWindow();
    };
}

// Opens the printer at once: an object that exists has had its printer activated, and any failure
// to load, configure or activate it raises from here. The TEF client waits until tef() is called.
GerarECF::GerarECF(core::Connection &c) : m_c(c)
{
    numero_cupom = 0;
    m_formaPagDuasCasas = ch::CKECFINDICEFORMAPAGDUASCASAS.ler(false);
    m_tipoTEF = ch::CBTEFGP.ler(1);
    m_ecf = CriaImpressoraFiscal();
    m_ecf->Configura(ConfiguracaoImpressoraFiscal());
    m_ecf->Ativar();
}

GerarECF::~GerarECF()
{
    // The handlers hold this object and a plain pointer to its printer, while the client is shared
    // and may live longer; they go first so that it cannot call into destroyed objects.
    if (m_tef)
        m_tef->eventos = {};
    try {
        if (m_ecf && m_ecf->Ativo())
            m_ecf->Desativar();
    } catch (const std::exception &) {
        // Closing the port: nothing left to tell.
    }
}

// Creates the client at the first card payment, so a sale paid without cards needs no TEF set-up.
// The flag is set before the attempt: the client is looked for once per object, and later calls
// use what was found or raise.
platform::TefClient &GerarECF::tef()
{
    if (!m_tefCriado) {
        m_tefCriado = true;
        m_tef = CriaClienteTEF();
        if (m_tef) {
            LigaEventosTEF(*m_tef, *m_ecf, m_tipoTEF, false);
            // Set here and not in LigaEventosTEF because it needs this object: it ties the
            // client's answers to the payment rows noted in cds_transacoes_tef.
            m_tef->eventos.depoisConfirmarTransacoes = [this](const QList<platform::RespostaTEF> &r) {
                GravaRespostasTEF(r);
            };
        }
    }
    if (!m_tef)
        throw platform::EDAZuException(QStringLiteral("Nenhum cliente TEF configurado neste terminal."));
    return *m_tef;
}

// Fills the fields EmitirECF works from and sends nothing to the printer. Lists and tax totals
// restart on each call, so one object can serve several sales.
void GerarECF::ObterDadosVenda()
{
    const core::Result h = m_c.exec(kSqlCabecalho, ParamsVenda(id_venda, id_empresa));
    if (h.isEmpty())
        throw platform::EDAZuException(QStringLiteral("Venda %1 não encontrada ou não encerrada.").arg(id_venda));
    auto f = [&](const char *n) { return h.field(0, QString::fromLatin1(n)); };
    dest_CNPJCPF = f("CpfCnpjCliente").asString().trimmed();
    dest_Nome = f("Cliente").asString().trimmed();
    emit_uf = f("EMIT_UF").asString().trimmed();
    m_regime = f("Regime").asInt();
    logradouro = f("logradouro").asString();
    numero = f("numero").asString();
    complemento = f("complemento").asString();
    bairro = f("bairro").asString();
    municipio = f("municipio").asString();
    estado = f("estado").asString();
    m_encerramento = f("ENC_001").asInt();
    const Currency descto = f("Descto").asCurrency();
    const Currency acresc = f("Acresc").asCurrency();
    // The subtotal takes a single adjustment, so the two are netted: a discount of 5.00 with a
    // surcharge of 2.00 leaves a discount of 3.00 and no surcharge. Equal amounts leave both at
    // zero.
    if (descto > Currency() && acresc > Currency()) {
        totalDesconto = descto > acresc ? descto - acresc : Currency();
        totalAcrescimo = acresc > descto ? acresc - descto : Currency();
    } else {
        totalDesconto = descto;
        totalAcrescimo = acresc;
    }

    lr_TotalEstadual = lr_TotalMunicipal = lr_TotalFederal = Currency();
    aProdutos.clear();
    const core::Result p = m_c.exec(SqlItensFiscaisVenda(kSqlProdutos), ParamsVenda(id_venda, id_empresa));
    for (int i = 0; i < p.rowCount(); ++i) {
        auto g = [&](const char *n) { return p.field(i, QString::fromLatin1(n)); };
        Produto pr;
        pr.codigo = g("codigo").asString();
        pr.descricao = g("descricao").asString();
        pr.unidade = g("Unidade").asString();
        pr.quantidade = g("Quant").asQuantity();
        // The total is recomputed from the rounded price, so it can differ from the sale's own
        // line: 3 units for 10.00 give 3.333, then 3.33, and a total of 9.99. The approximate
        // taxes below are taken on that 9.99.
        pr.unitario = par2(g("Unitario").asCurrency());
        pr.total_item = par2(pr.quantidade * pr.unitario);
        // Each item's tax is rounded before it is added, so the totals are sums of rounded cents
        // and not a rate on the whole sale.
        lr_TotalEstadual += percentualPar(g("ALIQESTADUAL").asCurrency(), pr.total_item);
        lr_TotalMunicipal += percentualPar(g("ALIQMUNICIPAL").asCurrency(), pr.total_item);
        lr_TotalFederal += percentualPar(g("ALIQFEDERAL").asCurrency(), pr.total_item);
        // Regime 3 uses the CST, padded to two digits (0 becomes "00"); any other regime uses the
        // CSOSN as stored. isento and codigoTributo compare against these exact forms.
        pr.ICMS_CSTCSOSN = m_regime == 3 ? QStringLiteral("%1").arg(g("ICMS_CST").asInt(), 2, 10, QLatin1Char('0'))
                                         : g("ICMS_CSOSN").asString();
        pr.ICMS_Perc = par2(g("ICMS_Perc").asCurrency());
        aProdutos.push_back(pr);
    }

    aPagto.clear();
    core::Params pp = ParamsVenda(id_venda, id_empresa);
    // Ties the payments to the closing the header came from; by sale alone, a sale closed more
    // than once would bring the payments of its earlier closings too.
    pp.append({QStringLiteral("ENC"), m_encerramento});
    const core::Result pg = m_c.exec(kSqlPagamentos, pp);
    for (int i = 0; i < pg.rowCount(); ++i) {
        auto g = [&](const char *n) { return pg.field(i, QString::fromLatin1(n)); };
        Pagamento pa;
        const int codigo = g("codigo_ecf").asInt();
        // The index has to have the form the printer knows, as EmitirECF looks it up by this text:
        // form 1 is "01" or "1" depending on the terminal's setting.
        pa.codigoECF = m_formaPagDuasCasas ? QStringLiteral("%1").arg(codigo, 2, 10, QLatin1Char('0')) : QString::number(codigo);
        pa.valor = g("Valor").asCurrency();
        pa.descricao = g("descricao_forma").asString();
        pa.usa_tef = g("b_tef").asBool();
        pa.numero_pagamento = g("nPagto").asInt();
        aPagto.push_back(pa);
    }
}

// False means no coupon was issued, with the reason in mensagem. True can also come with a
// mensagem, when the coupon exists but something about it could not be saved. A sale that is
// missing or not closed raises instead.
bool GerarECF::Emitir(int venda, int empresa)
{
    id_venda = venda;
    id_empresa = empresa;
    mensagem.clear();
    // A sale that already carries a live fiscal document never gets a second one.
    const core::Result v = m_c.exec(QStringLiteral("select tipofiscal, ven_038, ven_034 from venda "
                                                   "where ven_001 = :VENDA and emp_001 = :EMPRESA"),
                                    ParamsVenda(id_venda, id_empresa));
    // Blocked when tipofiscal is filled and ven_034 is blank. Cancelar fills ven_034, after which
    // this test lets the sale through.
    if (!v.isEmpty() && !v.field(0, 0).asString().trimmed().isEmpty() &&
        v.field(0, 2).asString().trimmed().isEmpty()) {
        mensagem = QStringLiteral("A venda %1 já possui documento fiscal (%2) com a chave %3: nenhum novo cupom foi emitido.")
                       .arg(id_venda)
                       .arg(v.field(0, 0).asString().trimmed(), v.field(0, 1).asString().trimmed());
        return false;
    }
    ObterDadosVenda();
    if (!EmitirECF())
        return false;
    // The coupon exists on the printer: a failure to record it is told, never taken for a failed issue.
    try {
        m_c.exec(QStringLiteral("update venda set numero_cupom = :CUPOM, tipofiscal = 'ECF', ven_038 = :CHAVE, "
                                "ven_037 = localtimestamp where ven_001 = :VENDA and emp_001 = :EMPRESA"),
                 core::Params{{QStringLiteral("CUPOM"), numero_cupom},
                              {QStringLiteral("CHAVE"), QString::number(numero_cupom).left(30)},
                              {QStringLiteral("VENDA"), id_venda},
                              {QStringLiteral("EMPRESA"), id_empresa}});
    } catch (const core::DbError &e) {
        anotaErroGravacao(e.message());
    }
    return true;
}

// Checks everything the printer must already know before opening the coupon, then prints it in one
// pass. Errors raised inside do not leave this method: they become mensagem and false, after an
// attempt to cancel a coupon left open.
bool GerarECF::EmitirECF()
{
    try {
        mensagem.clear();
        m_ecf->TestaPodeAbrirCupom();

        bool falta = false;
        // Goes through all items before giving up, so the operator sees every missing rate in one
        // message. No coupon is open yet, so returning here leaves nothing to undo; the same holds
        // for the payment check below.
        for (const Produto &p : aProdutos) {
            if (isento(p.ICMS_CSTCSOSN) || m_ecf->AchaICMSAliquota(p.ICMS_Perc))
                continue;
            mensagem = QStringLiteral("%1Alíquota %2 do produto %3 não encontrada no ECF!")
                           .arg(mensagem.isEmpty() ? QString() : mensagem + QLatin1Char('\n'), valorLocal(p.ICMS_Perc),
                                p.descricao);
            falta = true;
        }
        if (falta)
            return false;
        for (const Pagamento &p : aPagto) {
            if (m_ecf->AchaFPGIndice(p.codigoECF))
                continue;
            mensagem = QStringLiteral("%1Índice %2 da forma de pagamento %3 não encontrada no ECF!")
                           .arg(mensagem.isEmpty() ? QString() : mensagem + QLatin1Char('\n'), p.codigoECF, p.descricao);
            falta = true;
        }
        if (falta)
            return false;

        // Name and address go to the printer only along with a CPF or CNPJ; without one the coupon
        // opens with no customer at all. A blank street leaves the whole address out rather than
        // sending stray commas.
        if (!dest_CNPJCPF.isEmpty()) {
            QString endereco;
            if (!logradouro.trimmed().isEmpty())
                endereco = QStringLiteral("%1 %2, %3, %4, %5")
                               .arg(logradouro.trimmed(), numero.trimmed(), bairro.trimmed(), municipio.trimmed(),
                                    estado.trimmed())
                               .trimmed();
            m_ecf->AbreCupom(dest_CNPJCPF, dest_Nome, endereco);
        } else {
            m_ecf->AbreCupom(QString(), QString(), QString());
        }

        for (const Produto &p : aProdutos)
            m_ecf->VendeItem(p.codigo, p.descricao, codigoTributo(p), p.quantidade, p.unitario, Currency(),
                             QStringLiteral("$"), QStringLiteral("D"), p.unidade, -1);

        // The sign tells the printer which it is: a discount of 3.00 goes as -3.00, a surcharge of
        // 2.00 as 2.00. ObterDadosVenda has already netted the two when both were present.
        const Currency ajuste = totalDesconto > Currency() ? -totalDesconto : totalAcrescimo;
        m_ecf->SubtotalizaCupom(ajuste, core::RecProj().sInfoDevSistema2);

        platform::InfoRodapeCupom rodape;
        // The state programme printed in the footer follows the issuing company's state, not the
        // customer's; other states set none of these flags.
        rodape.CupomMania = emit_uf == QLatin1String("RJ");
        rodape.MinasLegal = emit_uf == QLatin1String("MG");
        rodape.ParaibaLegal = emit_uf == QLatin1String("PB");
        rodape.NotaLegalDFImprimir = emit_uf == QLatin1String("DF");
        rodape.NotaLegalDFProgramaDeCredito = rodape.NotaLegalDFImprimir;
        rodape.ValorAproximadoFederal = lr_TotalFederal;
        rodape.ValorAproximadoEstadual = lr_TotalEstadual;
        rodape.ValorAproximadoMunicipal = lr_TotalMunicipal;
        rodape.Fonte = QStringLiteral("IBPT/FECOMERCIO (kRq0X3)");
        rodape.ModoCompacto = true;
        m_ecf->InfoRodape(rodape);

        cds_transacoes_tef.clear();
        bool usouTef = false;
        for (const Pagamento &p : aPagto) {
            if (!p.usa_tef) {
                m_ecf->EfetuaPagamento(p.codigoECF, p.valor);
                continue;
            }
            platform::TefClient &t = tef();
            if (!t.Inicializado(m_tipoTEF))
                t.Inicializar(m_tipoTEF);
            // Noted before the request, pairing the payment row with its position among the card
            // payments alone, counted from 0. With one cash and two card payments, the cards get 0
            // and 1, and gravaRespostas finds answer 0 and answer 1 by these numbers.
            cds_transacoes_tef.push_back({p.numero_pagamento, int(cds_transacoes_tef.size())});
            usouTef = true;
            // A refused card ends the whole issue: pending transactions are cancelled first, then
            // the exception leads to the handler below, which cancels the coupon if it is still
            // open.
            if (!t.CRT(p.valor, p.codigoECF, m_ecf->NumCupom())) {
                t.CancelarTransacoesPendentes();
                throw platform::EDAZuException(QStringLiteral("Operação TEF cancelada!"));
            }
        }
        // Closed here only when no card was used; otherwise the client closes the coupon through
        // its opeFechaCupom command, and a second closing would meet a coupon already finished.
        if (!usouTef)
            m_ecf->FechaCupom(core::RecProj().sInfoDevSistema1);

        numero_cupom = m_ecf->NumCupom().toInt();
        // The payments went through, so this is a warning in mensagem and the result stays true.
        if (!m_erroRespostasTEF.isEmpty())
            mensagem = QStringLiteral("As respostas do TEF não puderam ser gravadas nos pagamentos: ") + m_erroRespostasTEF;
        return true;
    } catch (const std::exception &e) {
        const QString erro = QString::fromUtf8(e.what());
        // Stays unknown when the printer cannot report its state; the message then says so and no
        // cancellation is tried, since that needs a known sale or payment state.
        TDAZuECFEstado est = TDAZuECFEstado::estDesconhecido;
        try {
            est = m_ecf->Estado();
        } catch (const std::exception &) {
        }
        mensagem = QStringLiteral("Erro : ") + erro + QLatin1Char('\n') + QStringLiteral("Status do ECF: ") +
                   platform::NomeEstadoECF(est);
        // Only an open coupon is cancelled: in another state CancelaCupom could hit a document
        // already finished. A failed cancellation is added to the message, which keeps the
        // original error first.
        if (est == TDAZuECFEstado::estVenda || est == TDAZuECFEstado::estPagamento) {
            try {
                m_ecf->CancelaCupom();
            } catch (const std::exception &c) {
                mensagem += QStringLiteral("\nO cupom não pôde ser cancelado: ") + QString::fromUtf8(c.what());
            }
        }
        return false;
    }
}

// Appends instead of replacing, so an earlier warning about the TEF answers is kept.
void GerarECF::anotaErroGravacao(const QString &erro)
{
    mensagem += (mensagem.isEmpty() ? QString() : QStringLiteral("\n")) +
                QStringLiteral("O cupom %1 foi emitido, mas não pôde ser gravado na venda: ").arg(numero_cupom) + erro;
}

void GerarECF::GravaRespostasTEF(const QList<platform::RespostaTEF> &respostas)
{
    // Called by the client once the coupon is finished: a failure here must not undo a paid coupon.
    try {
        gravaRespostas(respostas);
    } catch (const core::DbError &e) {
        // Kept apart from mensagem, and EmitirECF reports it once the payments are through. Only
        // database errors are held back here.
        m_erroRespostasTEF = e.message();
    }
}

void GerarECF::gravaRespostas(const QList<platform::RespostaTEF> &respostas)
{
    // One transaction for all the answers: if one update fails, none of the payments keeps its TEF
    // data.
    m_c.transaction([&] {
        for (int i = 0; i < respostas.size(); ++i) {
            // Answer i belongs to the payment noted with index i; an answer with no such note is
            // skipped and changes no row.
            const auto t = std::find_if(cds_transacoes_tef.begin(), cds_transacoes_tef.end(),
                                        [i](const TransacaoTEF &x) { return x.indice_tef == i; });
            if (t == cds_transacoes_tef.end())
                continue;
            const platform::RespostaTEF &r = respostas[i];
            // The payment number is matched together with the closings of this sale and company,
            // so the update cannot touch another sale's payments.
            m_c.exec(QStringLiteral(R"(
update encerravendaitem set tef_transacao = :NSU, tef_confirmacao = :CONFIRMACAO, tef_rede = :REDE,
       tef_campo_11 = :CAMPO11
 where ite_001 = :NPAGTO
   and (enc_001, emp_001) in (select enc_001, emp_001 from encerravenda where ven_001 = :VENDA and emp_001 = :EMPRESA))"),
                     core::Params{{QStringLiteral("NSU"), r.NSU},
                      {QStringLiteral("CONFIRMACAO"), QString(r.Header + QStringLiteral(" ID: ") + r.Identificacao)},
                      {QStringLiteral("REDE"), r.Rede},
                      {QStringLiteral("CAMPO11"), r.Campo11},
                      {QStringLiteral("NPAGTO"), t->npagto},
                      {QStringLiteral("VENDA"), id_venda},
                      {QStringLiteral("EMPRESA"), id_empresa}});
        }
    });
}

// The printer cancels only its latest coupon, so the number on the sale must equal the printer's
// current one. A refusal gives false with mensagem; errors from the cancellation itself or the
// database raise, unlike in Emitir.
bool GerarECF::Cancelar(int venda, int empresa)
{
    id_venda = venda;
    id_empresa = empresa;
    mensagem.clear();
    const core::Result v = m_c.exec(QStringLiteral("select numero_cupom from venda where ven_001 = :VENDA and emp_001 = :EMPRESA"),
                                    ParamsVenda(id_venda, id_empresa));
    // A missing sale or one without a coupon counts as 0, which the test below refuses.
    const int cupomVenda = v.isEmpty() ? 0 : v.field(0, 0).asInt();
    int cupomECF = 0;
    try {
        cupomECF = m_ecf->NumCupom().toInt();
    } catch (const std::exception &) {
        // A printer that cannot give its number also counts as 0, which matches no real coupon, so
        // the cancellation is refused rather than guessed.
        cupomECF = 0;
    }
    if (cupomVenda == 0 || cupomVenda != cupomECF) {
        mensagem = QStringLiteral("Não é possível cancelar pois o ECF permite apenas o cancelamento do último cupom "
                                  "emitido, porém, esta venda não foi o último movimento no ECF.");
        return false;
    }
    // The printer goes first: if it raises, ven_034 stays untouched and the sale still shows its
    // coupon as live.
    m_ecf->CancelaCupom();
    m_c.exec(QStringLiteral("update venda set ven_034 = :CUPOM where ven_001 = :VENDA and emp_001 = :EMPRESA"),
             core::Params{{QStringLiteral("CUPOM"), QString::number(cupomECF)},
              {QStringLiteral("VENDA"), id_venda},
              {QStringLiteral("EMPRESA"), id_empresa}});
    return true;
}

} // namespace fiscal
