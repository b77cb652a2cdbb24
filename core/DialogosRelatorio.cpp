/*
 * Adapts the report layer's interaction interface to dialogs() and guarded(), looking the service
 * up at each call, so a service installed later also serves the reports.
 */
#include "core/DialogosRelatorio.h"

#include "core/Dialogs.h"
#include "platform/reports/Interacao.h"

namespace core {

namespace {

class DialogosRelatorio : public reports::Interacao {
public:
    int exec(QDialog *dialogo) override { return dialogs().exec(dialogo); }
    std::optional<QString> pedeTexto(const QString &titulo, const QString &rotulo, const QString &inicial) override
    {
        return dialogs().prompt({titulo, rotulo, inicial});
    }
    void executa(const std::function<void()> &acao) override { guarded(acao); }
};

} // namespace

void instalaDialogosRelatorios()
{
    // Static because setInteracao receives its address; repeated calls pass the same object.
    static DialogosRelatorio adaptador;
    reports::setInteracao(&adaptador);
}

} // namespace core
