#include "tables/Telas.h"

#include "core/RegistroTelas.h"
#include "tables/uControleMesaRelatorios.h"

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
    static ContaPreFechamento conta;
    settings_print::setImpressaoConta(&conta);
}

} // namespace tables
