#pragma once
// A temporary application folder with the terminal's settings file, for screen tests; the default folder
// is restored when it goes.
#include "core/AppContext.h"
#include "core/ConfiguracaoXML.h"
#include "core/uFuncoesConfig.h"

#include <QTemporaryDir>

namespace testsupport {

class PastaAplicacao {
public:
    PastaAplicacao()
    {
        if (!m_dir.isValid())
            return;
        core::setAppDir(m_dir.path());
        core::CriaArquivoConfig(core::CaminhoConfiguracaoTerminal());
    }
    ~PastaAplicacao() { core::setAppDir({}); }
    PastaAplicacao(const PastaAplicacao &) = delete;
    PastaAplicacao &operator=(const PastaAplicacao &) = delete;

    bool valida() const { return m_dir.isValid(); }
    QString caminho() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

} // namespace testsupport
