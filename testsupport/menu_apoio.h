#pragma once
// Helpers of the main form tests: a temporary application folder with its terminal settings file, the
// shared connection on the test database, scripted dialogs and fake screens for every class of the ribbon.
#include "core/AppContext.h"
#include "core/ConfiguracaoXML.h"
#include "core/FilaSAT.h"
#include "core/Projeto.h"
#include "core/RegistroTelas.h"
#include "core/uFuncoesConfig.h"
#include "core/uMenu.h"
#include "testsupport/forms_apoio.h"
#include "testsupport/ScriptedDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace menu_apoio {

inline QString cfg()
{
    return core::CaminhoConfiguracaoTerminal();
}
inline void grava(const QString &chave, bool valor)
{
    core::GravaBooelanConfig(chave, valor, cfg());
}
inline void grava(const QString &chave, const QString &valor)
{
    core::GravaStringConfig(chave, valor, cfg());
}

// A screen opening seen by the fake factories.
struct Abertura {
    QString classe;
    core::ArgumentosTela args;
};

class Base : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        core::setAppDir(pasta.path());
        core::CriaArquivoConfig(cfg());
        core::setConexao(&apoio::db());
        apoio::limpa();
        core::servicosMenu() = {};
        core::limpaRegistroTelas();
    }
    void TearDown() override
    {
        core::limpaRegistroTelas();
        core::servicosMenu() = {};
        core::setAppDir({});
    }

    // Registers a fake screen for every class the ribbon opens; each opening is recorded.
    void registraTodas()
    {
        QStringList classes;
        for (const core::ItemMenu &i : core::itensMenu()) {
            if (!i.tela.isEmpty())
                classes << i.tela;
            if (!i.telaAlternativa.isEmpty())
                classes << i.telaAlternativa;
        }
        classes << QStringLiteral("TfrmImportarIBPTax");
        classes.removeDuplicates();
        for (const QString &c : classes)
            registra(c);
    }
    void registra(const QString &classe)
    {
        core::registraTela(classe, [this, classe](const core::ArgumentosTela &a) {
            aberturas.append({classe, a});
            auto *d = new QDialog(a.owner);
            d->setWindowTitle(classe);
            return d;
        });
    }

    QTemporaryDir pasta;
    testsupport::ScriptedDialogs dialogos;
    QList<Abertura> aberturas;
};

// Shows each visible tab of the main form's ribbon in turn and runs `passo` with its index.
inline void porAbaVisivel(core::TfrmMenu &menu, const std::function<void(QTabWidget *, int)> &passo)
{
    auto *abas = menu.findChild<QTabWidget *>();
    ASSERT_NE(abas, nullptr);
    for (int a = 0; a < abas->count(); ++a) {
        if (!abas->isTabVisible(a))
            continue;
        abas->setCurrentIndex(a);
        QApplication::processEvents();
        passo(abas, a);
    }
}

} // namespace menu_apoio
