#pragma once
// The settings screen in tests: the process prepared (application folder, connection, menu services, the screen
// tables' rows and a session of a user holding b_acesso_configuracao) and the screen opened as the ribbon opens it.
#include "core/AppContext.h"
#include "core/RegistroTelas.h"
#include "core/ServicosMenu.h"
#include "settings_print/uConfiguracao.h"
#include "testsupport/forms_apoio.h"

#include <memory>

namespace testsupport {

inline void preparaTelaConfiguracao(const QString &pastaAplicacao)
{
    core::setAppDir(pastaAplicacao);
    core::setConexao(&apoio::db());
    core::servicosMenu() = {};
    apoio::limpa();
}

inline void entraComoConfigurador()
{
    apoio::insere({10, QStringLiteral("Maria"), QStringLiteral("MARIA"), QStringLiteral("123"), true, 4, false,
                   {QStringLiteral("b_acesso_configuracao")}});
    apoio::sessao(10, QStringLiteral("Maria"), QStringLiteral("MARIA"));
}

// Permission already checked, shown.
inline std::unique_ptr<settings_print::TfrmConfiguracao> abreTelaConfiguracao()
{
    core::ArgumentosTela a;
    a.permissaoVerificada = QStringLiteral("b_acesso_configuracao");
    auto f = std::make_unique<settings_print::TfrmConfiguracao>(nullptr, -1, a);
    f->show();
    return f;
}

} // namespace testsupport
