#pragma once
// Fixture of the counter sale tests: the sale dialogs' fixture plus products with reference codes, units,
// scale flags and a status of their own, an open cash register and a clean id reservation.
#include "counter/tests/venda_apoio.h"

namespace balcao {

using namespace venda;

constexpr int CAIXA = 5;
// Reference '789' (id 500); id 790 with another reference; label product '1234' in both companies; the
// checkout's weighed products '123' (KG) and '124' (UN) and price-label '125'; inactive '300'; status 2 '301'.
constexpr int COD789 = 500, ID790 = 790, ETIQUETA = 510, ETIQUETA_FILIAL = 511, PESO_KG = 123, PESO_UN = 124,
              ETIQUETA_PRECO = 125, INATIVO = 530, EXCLUIDO = 531, TAMANHO = 540, SEM_ESTOQUE = 541;

inline void criaProdutos()
{
    db().execRaw(QStringLiteral(R"(
delete from reserva_id; delete from promocao; delete from orcamento_item; delete from orcamento;
delete from caixaitem; delete from encerravendaitem; delete from encerravenda;
insert into unidades (uni_001, emp_001, uni_002, uni_003) values (1, 10, 'QUILO', 'KG'), (2, 10, 'UNIDADE', 'UN'),
  (1, 20, 'QUILO', 'KG');
insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, sit_001, uni_001, b_exporta_peso_balanca,
                       b_venda_tamanho, tamanho_padrao, valor_tam_p, valor_tam_m, valor_tam_g, valor_tam_gg, mat_021, cat_001) values
  (500, 10, 'PAO DE QUEIJO', '789', 4.00, 4, 2, false, false, null, 0, 0, 0, 0, 3, null),
  (790, 10, 'SUCO', 'X1', 7.00, 4, 2, false, false, null, 0, 0, 0, 0, 0, null),
  (510, 10, 'QUEIJO PRATO', '1234', 25.00, 4, 1, true, false, null, 0, 0, 0, 0, 0, null),
  (511, 20, 'QUEIJO DA FILIAL', '1234', 10.00, 4, 1, true, false, null, 0, 0, 0, 0, 0, null),
  (123, 10, 'PRESUNTO', '123', 40.00, 4, 1, true, false, null, 0, 0, 0, 0, 0, null),
  (124, 10, 'OVO', '124', 0.80, 4, 2, true, false, null, 0, 0, 0, 0, 0, null),
  (125, 10, 'MORTADELA', '125', 25.00, 4, 1, true, false, null, 0, 0, 0, 0, 0, null),
  (530, 10, 'PRODUTO INATIVO', '300', 5.00, 3, 2, false, false, null, 0, 0, 0, 0, 0, null),
  (531, 10, 'PRODUTO EXCLUIDO', '301', 5.00, 2, 2, false, false, null, 0, 0, 0, 0, 0, null),
  (540, 10, 'PIZZA MUSSARELA', '540', 40.00, 4, 2, false, true, 'G', 30, 35, 40, 52, 0, null),
  (541, 10, 'AGUA', '541', 3.00, 4, 2, false, false, null, 0, 0, 0, 0, 0, null);
insert into caixa (id_caixa, id_empresa, id_usuario, id_situacao, valor_inicial) values (5, 10, 1, 4, 0);
)"));
    core::RecProj().iIDCaixa = CAIXA;
}

// A promotion of the product on every weekday for the counter or the checkout.
inline void promocao(int id_material, const char *coluna_tipo, int tipo_desconto, const char *desconto)
{
    QStringList dias;
    for (const char *d : {"seg", "ter", "qua", "qui", "sex", "sab", "dom"})
        dias << QStringLiteral("dia_%1 = true, desconto_%1_padrao = %2").arg(QLatin1String(d), QLatin1String(desconto));
    db().execRaw(QStringLiteral("insert into promocao (id_empresa, id_material, tipo_desconto, %1) values (10, %2, %3, true);"
                                "update promocao set %4 where id_material = %2")
                     .arg(QLatin1String(coluna_tipo))
                     .arg(id_material)
                     .arg(tipo_desconto)
                     .arg(dias.join(QStringLiteral(", "))));
}

// A happy hour of the whole day for the counter.
inline void happyHourBalcao(int id_material, const char *valor)
{
    db().execRaw(QStringLiteral("update materiais set hh_ativar = true, hh_valor = %2, hh_tipo_balcao = true, hh_dia_seg = true, "
                                "hh_dia_ter = true, hh_dia_qua = true, hh_dia_qui = true, hh_dia_sex = true, hh_dia_sab = true, "
                                "hh_dia_dom = true, hh_inicial = '00:00', hh_final = '23:59:59' where mat_001 = %1")
                     .arg(id_material)
                     .arg(QLatin1String(valor)));
}

} // namespace balcao
