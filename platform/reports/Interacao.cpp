/*
 * Holds the dialog service that report code calls behind one replaceable pointer, with a built-in
 * fallback that serves until the program installs another.
 */
#include "platform/reports/Interacao.h"

#include <QDialog>

#include <exception>

namespace reports {

namespace {

class InteracaoSimples : public Interacao {
public:
    int exec(QDialog *dialogo) override { return dialogo->exec(); }
    std::optional<QString> pedeTexto(const QString &, const QString &, const QString &) override { return std::nullopt; }
    void executa(const std::function<void()> &acao) override
    {
        // Only std::exception is caught, which includes ReportError; anything else thrown passes
        // on to the caller.
        try {
            acao();
        } catch (const std::exception &e) {
            qWarning("report action failed: %s", e.what());
        }
    }
};

Interacao *g_interacao = nullptr;

} // namespace

Interacao &interacao()
{
    static InteracaoSimples simples;
    return g_interacao ? *g_interacao : simples;
}

void setInteracao(Interacao *i)
{
    g_interacao = i;
}

} // namespace reports
