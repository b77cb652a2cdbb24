/*
 * Carries out the sale actions of the table maps, each on the selected row or, where allowed,
 * without one. The closing, moving and joining actions ask for a password if configured, then open
 * a dialog, and act on what it returns. Pre-closing and closing share the sale dialog and
 * prefechaVenda, so the account is printed and the status changed in one way. An unconfirmed
 * password ends most of these actions by an exception, so callers must let core::Abort pass.
 */
#include "tables/AcoesMapa.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/RegistroTelas.h"
#include "core/SessaoOperacao.h"
#include "core/uFuncoesVenda.h"
#include "settings_print/ChavesConfiguracao.h"
#include "tables/VendaMesa.h"
#include "tables/uControleMesaJuntar.h"
#include "tables/uControleMesaJuntarTransferir.h"
#include "tables/uControleMesaPagamentoAntecipado.h"
#include "tables/uControleMesaPessoas.h"
#include "tables/uControleMesaRenomear.h"
#include "tables/uControleMesaReservar.h"
#include "tables/uControleMesaUtilitarios.h"
#include "tables/uControleMesaRelatorios.h"
#include "tables/uFechamentoMesaComanda.h"

#include <memory>

namespace tables {

using namespace core;
namespace chaves = settings_print::chaves;

int senhaSeExigida(bool exigida, const char *coluna)
{
    if (!exigida)
        return RecProj().iUsuario;
    int usuario = 0;
    // The confirmed user replaces the 0 through the reference. The pre-closing, closing and
    // joining actions ignore the returned user and rely only on the exception to stop them.
    if (!ConfirmacaoSenha(QLatin1String(coluna), usuario))
        throw Abort();
    return usuario;
}

int vendaDoDialogoFechamento(QWidget *owner, const std::optional<LinhaVendaAberta> &linha, const QString &tipo,
                             int numeroMaximo)
{
    // A selected row decides both number and kind; `tipo` counts only without a row, and the
    // number is then 0.
    TfrmFechamentoMesaComanda dlg(owner, linha ? linha->nro_mesa : 0, linha ? linha->tipo_venda : tipo, numeroMaximo);
    dialogs().exec(&dlg);
    return dlg.venda_retorno;
}

bool prefechaVenda(TfrmControleMesaRelatorios &relatorios, int id_venda)
{
    // The account first: a sale whose account did not go out keeps its status.
    if (!relatorios.ImprimeVenda(id_venda, false))
        return false;
    MudaStatusVendaImpresso(conexao(), sessaoAtual(), id_venda);
    return true;
}

void preFechamentoMapa(QWidget *owner, TfrmControleMesaRelatorios &relatorios,
                       const std::optional<LinhaVendaAberta> &linha, const QString &tipo, int numeroMaximo)
{
    // The kind, table or comanda, picks the setting, so each can demand a password independently.
    const bool comanda = ehComanda(linha ? linha->tipo_venda : tipo);
    senhaSeExigida(comanda ? chaves::CKEXIGIRSENHAPREFECHAMENTOCOMANDA.ler() : chaves::CKEXIGIRSENHAPREFECHAMENTOMESA.ler(),
                   "b_permite_prefechamento_mesa_comanda");
    const int id = vendaDoDialogoFechamento(owner, linha, tipo, numeroMaximo);
    if (id != 0)
        prefechaVenda(relatorios, id);
}

void fechamentoMapa(QWidget *owner, TfrmControleMesaRelatorios &relatorios,
                    const std::optional<LinhaVendaAberta> &linha, const QString &tipo, int numeroMaximo)
{
    const bool comandaSel = ehComanda(linha ? linha->tipo_venda : tipo);
    senhaSeExigida(comandaSel ? chaves::CKEXIGIRSENHAFECHAMENTOCOMANDA.ler() : chaves::CKEXIGIRSENHAFECHAMENTOMESA.ler(),
                   "b_permite_fechamento_mesa_comanda");
    const int id = vendaDoDialogoFechamento(owner, linha, tipo, numeroMaximo);
    if (id == 0)
        return;
    Connection &c = conexao();
    const int emp = RecProj().iEmp;
    // The dialog returns just an id, which may belong to another sale than the selected row, so
    // the sale is read again and its own status and kind are used from here on.
    const std::optional<LinhaVendaAberta> l = buscaVendaAbertaPorId(c, emp, id);
    if (!l || (l->status != situacao::Aberta && l->status != situacao::ContaImpressa))
        return;
    // Only active items count: a sale whose items are all inactive is treated as empty and is not
    // closed.
    bool temAtivos = false;
    for (const VendaItem &i : lerItens(c, emp, id))
        temAtivos = temAtivos || i.ativo();
    if (!temAtivos) {
        informacao(QStringLiteral("Esta venda não possui itens!"), QStringLiteral("Atenção"));
        return;
    }
    const bool exige = ehComanda(l->tipo_venda) ? chaves::CKEXIGEPREFECHAMENTOCOMANDA.ler() : chaves::CKEXIGEPREFECHAMENTOMESA.ler();
    // An account already printed is not printed again. If it is required now and does not go out,
    // the closing stops here with the status unchanged.
    if (exige && l->status != situacao::ContaImpressa && !prefechaVenda(relatorios, id))
        return;
    // The total is brought up to date before the closing screen opens on the sale.
    AtualizaTotalVenda(c, emp, id);
    ArgumentosTela args;
    args.owner = owner;
    args.numero = id;
    exibeTela(QStringLiteral("TfrmControleMesaFechamento"), args);
}

int transferenciaMapa(const LinhaVendaAberta &linha)
{
    // Starts as the logged user and is handed to ConfirmacaoSenha only when the setting asks for a
    // password. Unlike senhaSeExigida, a refusal here returns 0, the same answer as a move that
    // was not made.
    int usuario = RecProj().iUsuario;
    if (chaves::CKEXIGIRSENHATRANSFMESA.ler() && !ConfirmacaoSenha(QStringLiteral("b_transferencia_mesa"), usuario))
        return 0;
    TfrmControleMesaJuntarTransferir dlg(nullptr, linha.id_venda, linha.nro_mesa, usuario);
    dialogs().exec(&dlg);
    if (dlg.Tag != 1)
        return 0;
    // The dialog gives the destination's id while the caller expects the table's number, so it is
    // looked up within the company. No matching row also gives 0.
    const Result r = conexao().exec(QStringLiteral("select mes_003 from mesa where mes_001 = :m and emp_001 = :emp"),
                                    Params{{QStringLiteral("m"), dlg.id_mesa_destino}, {QStringLiteral("emp"), RecProj().iEmp}});
    return r.isEmpty() ? 0 : r.field(0, 0).asInt();
}

void juncaoMapa(QWidget *owner, const LinhaVendaAberta &linha)
{
    senhaSeExigida(ehComanda(linha.tipo_venda) ? chaves::CKEXIGIRSENHAJUNTARCOMANDA.ler() : chaves::CKEXIGIRSENHAJUNTARMESA.ler(),
                   "b_permite_juntar_mesa_comanda");
    TfrmControleMesaJuntar dlg(owner, linha.id_venda, linha.tipo_venda, linha.descricao_mesa, linha.valor_venda);
    dialogs().exec(&dlg);
    // The total changes only when the dialog reports a completed join through Tag 1.
    if (dlg.Tag == 1)
        AtualizaTotalVenda(conexao(), RecProj().iEmp, linha.id_venda);
}

void dialogoMapa(QWidget *owner, DialogoMapa qual, const std::optional<LinhaVendaAberta> &linha)
{
    const int venda = linha ? linha->id_venda : 0;
    // Stays empty when the chosen dialog needs a sale and the row has none; the test at the end
    // then opens nothing. Otherwise the pointer destroys the dialog on return, even though it also
    // has an owner.
    std::unique_ptr<QDialog> dlg;
    switch (qual) {
    case DialogoMapa::Reservar:
        dlg = std::make_unique<TfrmControleMesaReservar>(owner, linha ? linha->nro_mesa : 0);
        break;
    case DialogoMapa::Renomear:
        if (venda)
            dlg = std::make_unique<TfrmControleMesaRenomear>(owner, venda);
        break;
    case DialogoMapa::Pessoas:
        if (venda)
            dlg = std::make_unique<TfrmControleMesaPessoas>(owner, venda, RecProj().iEmp);
        break;
    case DialogoMapa::PagamentoAntecipado:
        if (venda)
            dlg = std::make_unique<TfrmControleMesaPagamentoAntecipado>(owner, venda, false);
        break;
    case DialogoMapa::Utilitarios:
        dlg = std::make_unique<TfrmControleMesaUtilitarios>(owner);
        break;
    }
    if (dlg)
        dialogs().exec(dlg.get());
}

} // namespace tables
