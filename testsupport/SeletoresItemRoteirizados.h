#pragma once
// Scripted size and price pickers for the table screens' tests: installs itself in place of the counter's
// dialogs, answers in turn and records the products asked for. Header only: the tests that use it link
// the tables library.
#include "core/Dialogs.h"
#include "tables/SeletoresItem.h"

#include <QVector>

#include <deque>
#include <variant>

namespace testsupport {

class SeletoresItemRoteirizados : public tables::SeletorTamanho, public tables::SeletorPreco {
public:
    SeletoresItemRoteirizados()
    {
        tables::instalaSeletorTamanho(this);
        tables::instalaSeletorPreco(this);
    }
    ~SeletoresItemRoteirizados() override
    {
        tables::instalaSeletorTamanho(nullptr);
        tables::instalaSeletorPreco(nullptr);
    }

    // Answers in turn. Without a scripted answer a picker is left (mark 0).
    void escolheTamanho(const QString &letra) { m_tamanhos.push_back(letra); }
    void escolhePreco(core::Currency valor) { m_precos.push_back(valor); }
    void deixaTamanho() { m_tamanhos.push_back(Deixa{}); }
    void deixaPreco() { m_precos.push_back(Deixa{}); }
    // The product refused as the dialogs refuse it: "Produto não encontrado!" shown, then core::Abort.
    void recusaTamanho() { m_tamanhos.push_back(Recusa{}); }
    void recusaPreco() { m_precos.push_back(Recusa{}); }

    // Products asked for, in order.
    QVector<int> produtosTamanho, produtosPreco;

    tables::TamanhoEscolhido TfrmVendaSelecaoTamanho(QWidget *, int id_material) override
    {
        produtosTamanho << id_material;
        const Resposta r = proxima(m_tamanhos);
        tables::TamanhoEscolhido out;
        if (const auto *letra = std::get_if<QString>(&r)) {
            out.Tag = 1;
            out.tamanho = *letra;
        }
        return out;
    }

    tables::PrecoEscolhido TfrmVendaSelecaoPreco(QWidget *, int id_material) override
    {
        produtosPreco << id_material;
        const Resposta r = proxima(m_precos);
        tables::PrecoEscolhido out;
        if (const auto *valor = std::get_if<core::Currency>(&r)) {
            out.Tag = 1;
            out.valor = *valor;
        }
        return out;
    }

private:
    struct Deixa {};
    struct Recusa {};
    using Resposta = std::variant<Deixa, Recusa, QString, core::Currency>;

    static Resposta proxima(std::deque<Resposta> &fila)
    {
        if (fila.empty())
            return Deixa{};
        Resposta r = fila.front();
        fila.pop_front();
        if (std::holds_alternative<Recusa>(r)) {
            core::aviso(QStringLiteral("Produto não encontrado!"));
            throw core::Abort();
        }
        return r;
    }

    std::deque<Resposta> m_tamanhos, m_precos;
};

} // namespace testsupport
