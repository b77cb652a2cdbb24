#include "tables/Telas.h"

#include "core/RegistroTelas.h"
#include "tables/uAutopeso.h"
#include "tables/uControleMesa.h"
#include "tables/uControleMesaFechamento.h"
#include "tables/uControleMesaPagamentoAntecipado.h"
#include "tables/uControleMesaRelatorios.h"
#include "tables/uControlemesalancamento.h"
#include "tables/uControleMesaUtilitarios.h"
#include "tables/uControleMesaV1.h"
#include "tables/uDetalhemesa.h"
#include "tables/uJuncaoefechamentocomanda.h"
#include "tables/uMonitorPreparo.h"
#include "tables/uVendaTouch.h"
#include "tables/uVinculacaomesaeambiente.h"

namespace tables {

namespace {

// Each request gets an account printer of its own, with the settings as they are now.
class ContaPreFechamento : public settings_print::ImpressaoConta {
public:
    bool ImprimeVenda(int id_venda, bool pre_visualizar) override
    {
        TfrmControleMesaRelatorios relatorios;
        return relatorios.ImprimeVenda(id_venda, pre_visualizar);
    }
};

} // namespace

void registraTelas()
{
    // The ribbon opens the board in production (1) or delivery (2) mode.
    core::registraTela(QStringLiteral("TfrmMonitorpreparo"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmMonitorpreparo(a.owner, a.numero); });
    // The sale in `numero`; the touch map passes extras "modo_touch" true.
    core::registraTela(QStringLiteral("TfrmControleMesaPagamentoAntecipado"), [](const core::ArgumentosTela &a) -> QDialog * {
        return new TfrmControleMesaPagamentoAntecipado(a.owner, a.numero, a.extras.value(QStringLiteral("modo_touch")).toBool());
    });
    // The closing of the sale in `numero`; the touch screens pass extras "modo_touch" true.
    core::registraTela(QStringLiteral("TfrmControleMesaFechamento"), [](const core::ArgumentosTela &a) -> QDialog * {
        return new TfrmControleMesaFechamento(a.owner, a.numero, a.extras.value(QStringLiteral("modo_touch")).toBool());
    });
    // The items of the table (texto "M") or comanda (texto "C") numbered `numero`; the map passes extras
    // "id_garcom" with the waiter whose password it took at entry.
    core::registraTela(QStringLiteral("TfrmControlemesalancamento"), [](const core::ArgumentosTela &a) -> QDialog * {
        return new TfrmControlemesalancamento(a.owner, a.numero, a.texto, a.extras.value(QStringLiteral("id_garcom")).toInt());
    });
    core::registraTela(QStringLiteral("TfrmDetalhemesa"), [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmDetalhemesa(a.owner); });
    core::registraTela(QStringLiteral("TfrmVinculacaomesaeambiente"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmVinculacaomesaeambiente(a.owner); });
    core::registraTela(QStringLiteral("TFmAutopeso"), [](const core::ArgumentosTela &a) -> QDialog * { return new TFmAutopeso(a.owner); });
    // The newer map, by the ribbon's "MESA" ('M') and "COMANDA" ('C') in `texto`.
    core::registraTela(QStringLiteral("TfrmControleMesa"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmControleMesa(a.owner, a.texto); });
    core::registraTela(QStringLiteral("TfrmControleMesaV1"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmControleMesaV1(a.owner, a.texto); });
    core::registraTela(QStringLiteral("TfrmControleMesaUtilitarios"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmControleMesaUtilitarios(a.owner); });
    // The ribbon's "TOUCH".
    core::registraTela(QStringLiteral("TfrmVendaTouch"), [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmVendaTouch(a.owner); });
    // The ribbon's "FECHAMENTO DE CONTAS".
    core::registraTela(QStringLiteral("TfrmJuncaoefechamentocomanda"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmJuncaoefechamentocomanda(a.owner); });
    static ContaPreFechamento conta;
    settings_print::setImpressaoConta(&conta);
}

} // namespace tables
