#include "registers/Telas.h"

#include "core/RegistroTelas.h"
#include "registers/uCategoria.h"
#include "registers/uComposicao.h"
#include "registers/uCondicaoPagamento.h"
#include "registers/uContas.h"
#include "registers/uDetalheProduto.h"
#include "registers/uFormaPgto.h"
#include "registers/uFornecedor.h"
#include "registers/uOpcional.h"
#include "registers/uSetor.h"
#include "registers/uUnidade.h"
#include "registers/uUsuario.h"

namespace registers {

namespace {

// A single-table list created with its ribbon entry's query, columns and company condition.
template <typename Lista>
void registraLista(const char *classe)
{
    core::registraTela(QString::fromLatin1(classe),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new Lista(a.owner, a.lista); });
}

} // namespace

void registraTelas()
{
    registraLista<TfrmConsUnidade>("TfrmConsUnidade");
    core::registraTela(QStringLiteral("TfrmConsUsuarios"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmConsUsuarios(a.owner); });
    registraLista<TfrmConsCategoria>("TfrmConsCategoria");
    registraLista<TfrmConsComposicao>("TfrmConsComposicao");
    registraLista<TfrmConsOpcionais>("TfrmConsOpcionais");
    registraLista<TfrmConsSetor>("TfrmConsSetor");
    registraLista<TfrmConsConta>("TfrmConsConta");
    registraLista<TfrmConsContaCorrente>("TfrmConsContaCorrente");
    registraLista<TfrmConsPOS>("TfrmConsPOS");
    registraLista<TfrmConsAdquirentes>("TfrmConsAdquirentes");
    registraLista<TfrmConsDespesas>("TfrmConsDespesas");
    registraLista<TfrmConsFornecedor>("TfrmConsFornecedor");
    registraLista<TfrmConsFormaPgto>("TfrmConsFormaPgto");
    registraLista<TfrmConsCondicaoPagamento>("TfrmConsCondicaoPagamento");
    core::registraTela(QStringLiteral("TfrmDetalheProduto"), [](const core::ArgumentosTela &a) -> QDialog * {
        return new TfrmDetalheProduto(a.owner, a.numero);
    });
}

} // namespace registers
