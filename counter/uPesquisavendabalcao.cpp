/*
 * Lists the sales of one kind that the current company has on hold and hands the chosen one back
 * to this terminal. aoMostrar fills the grid; btConfirmarClick then takes the current row, asks
 * the operator, and claims the sale through RetomaVendaEmEspera before it publishes ven_001 and
 * emp_001. The two derived pickers differ only in title, kind letter and the text for an empty
 * list. On the cancel paths both ids keep their initial 0.
 */
#include "counter/uPesquisavendabalcao.h"

#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/uFuncoes.h"

namespace counter {

using namespace core;

namespace {
constexpr int VendaEmEspera = 21;
}

bool RetomaVendaEmEspera(Connection &c, int ven_001, int emp_001, const QString &terminal)
{
    // Zero affected rows covers a sale already taken as well as one that does not exist for this
    // company, so false does not tell the two apart.
    return c.exec(QStringLiteral("update venda set sit_001 = 0, terminal_abertura = :terminal "
                                 "where ven_001 = :venda and emp_001 = :emp and sit_001 = :sit"),
                  Params{{QStringLiteral("terminal"), terminal},
                         {QStringLiteral("venda"), ven_001},
                         {QStringLiteral("emp"), emp_001},
                         {QStringLiteral("sit"), VendaEmEspera}})
               .rowsAffected()
        == 1;
}

TfrmPesquisavendabalcao::TfrmPesquisavendabalcao(QWidget *owner, const QString &titulo, const QString &tipo,
                                                 const QString &textoVazia)
    : TfrmSelecaoGrade(owner, titulo, false, QStringLiteral("Finalizar Venda")), qrVendas(new ResultModel(this)),
      m_tipo(tipo), m_textoVazia(textoVazia)
{
    resize(560, 360);
}

void TfrmPesquisavendabalcao::aoMostrar()
{
    abreLista(qrVendas,
              QStringLiteral("select ven_001, nome_cliente, ven_009, emp_001 from venda "
                             "where emp_001 = :emp and sit_001 = :sit and ven_024 = :tipo order by ven_001"),
              Params{{QStringLiteral("emp"), RecProj().iEmp},
                     {QStringLiteral("sit"), VendaEmEspera},
                     {QStringLiteral("tipo"), m_tipo}},
              {{QStringLiteral("ven_001"), QStringLiteral("Venda")},
               {QStringLiteral("nome_cliente"), QStringLiteral("Cliente")},
               {QStringLiteral("ven_009"), QStringLiteral("Valor R$")}});
    // Relies on the ascending ven_001 order of the query; with an empty list the row passed is -1.
    posiciona(qrVendas->rowCount() - 1); // the newest held sale
}

void TfrmPesquisavendabalcao::btConfirmarClick()
{
    const int linha = linhaAtual();
    // No current row, as with an empty list: the text of the derived picker is shown and the
    // dialog is cancelled.
    if (linha < 0) {
        MessageRequest req;
        req.text = m_textoVazia;
        req.title = QStringLiteral("Atenção");
        req.icon = MsgIcon::Question;
        dialogs().message(req, this);
        btCancelarClick();
        return;
    }
    if (!pergunta(QStringLiteral("Deseja realmente retornar a essa venda?"))) {
        btCancelarClick();
        return;
    }
    const int venda = qrVendas->field(linha, QStringLiteral("ven_001")).asInt();
    const int empresa = qrVendas->field(linha, QStringLiteral("emp_001")).asInt();
    // Taken only while still held: another terminal may have taken it since the list was read.
    if (!RetomaVendaEmEspera(conexao(), venda, empresa, NomeDoTerminal())) {
        aviso(QStringLiteral("Esta venda já foi retomada em outro terminal!"));
        btCancelarClick();
        return;
    }
    // Set after the update has succeeded and before confirma, so a confirmed dialog carries the
    // ids of a sale this terminal really holds.
    ven_001 = venda;
    emp_001 = empresa;
    confirma();
}

TfrmPesquisavendabalcao1::TfrmPesquisavendabalcao1(QWidget *owner)
    : TfrmPesquisavendabalcao(owner, QStringLiteral("Pesquisa Vendas Balcão"), QStringLiteral("B"),
                              QStringLiteral("Não existe vendas a serem fechadas! "))
{
}

TfrmPesquisavendabalcao2::TfrmPesquisavendabalcao2(QWidget *owner)
    : TfrmPesquisavendabalcao(owner, QStringLiteral("Pesquisa Vendas"), QStringLiteral("P"),
                              QStringLiteral("Não existem vendas a serem fechadas! "))
{
}

} // namespace counter
