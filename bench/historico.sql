-- The shop of the history benchmark, written in SQL so that years of it load in minutes. Rows are shaped
-- as the program writes them (an opened and closed sale, its items, closing, payments, cash entries and
-- stock movements, the NFC-e fields, sessions with their opening, supply and withdrawal); the values are
-- arithmetic on the row number, so two databases seeded alike hold the same rows.

-- The shop both databases share: company 1, its users, payment forms, tables, a small catalogue and its
-- regular customers.
CREATE OR REPLACE FUNCTION bench_loja() RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    UPDATE empresas SET emp_002 = 'RESTAURANTE DOS BENCHMARKS LTDA', emp_003 = 'RESTAURANTE DOS BENCHMARKS',
           emp_004 = '11222333000181', emp_005 = '111111111111', numero_comanda_inicio = 1, numero_comanda_fim = 999
     WHERE emp_001 = 1;
    INSERT INTO usuarios (usu_001, usu_002, usu_003, sit_001, b_acesso_venda_mesa, b_acesso_venda_comanda,
                          b_acesso_venda_balcao, b_acesso_venda_pdv, b_acesso_venda_delivery, b_acesso_caixa,
                          b_permite_relatorios, b_funcao_garcom, b_funcao_entregador)
    VALUES (1, 'CAIXA', 'CAIXA', 4, true, true, true, true, true, true, true, false, false),
           (2, 'GARCOM', 'GARCOM', 4, true, true, false, false, false, false, false, true, false),
           (3, 'ENTREGADOR', 'ENTREGADOR', 4, false, false, false, false, true, false, false, false, true);
    INSERT INTO unidades (uni_001, emp_001, uni_002, uni_003) VALUES (1, 1, 'UNIDADE', 'UN');
    INSERT INTO categoria (cat_001, emp_001, cat_002)
    SELECT k, 1, (ARRAY['PIZZAS', 'LANCHES', 'PORCOES', 'BEBIDAS', 'CERVEJAS', 'SUCOS', 'SOBREMESAS', 'PRATOS',
                        'VINHOS', 'CAFES'])[k]
      FROM generate_series(1, 10) k;
    INSERT INTO formapgto (for_001, emp_001, for_002, sfi_codigo, b_fiado)
    VALUES (1, 1, 'DINHEIRO', 1, false), (2, 1, 'CARTAO CREDITO', 3, false), (3, 1, 'CARTAO DEBITO', 4, false),
           (4, 1, 'PIX', 99, false), (5, 1, 'FIADO', 99, true);
    INSERT INTO mesa (mes_001, emp_001, mes_002, mes_003, sit_001)
    SELECT k, 1, 'MESA ' || k, k, 4 FROM generate_series(1, 30) k;
    PERFORM bench_produtos(1, 50, 'ESPECIAL DA CASA ', '');
    PERFORM bench_clientes(1, 20);
END;
$$;

-- Products ini .. ini + n - 1: a name (prefix, then words of a restaurant's menu, or a number), a code
-- (code prefix and the id; the shop's own codes are their id + 1000), price, cost (none for every tenth),
-- fiscal columns and a stock row in sector 1.
CREATE OR REPLACE FUNCTION bench_produtos(p_ini int, p_n int, p_prefixo text, p_codigo text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO materiais (mat_001, emp_001, mat_003, mat_004, mat_008, mat_012, mat_021, sit_001, cat_001, uni_001,
                           id_setor, ncm, cst_consumidor, cfop_consumidor, orm_codigo, icms, cso_codigo,
                           pis_codigo_saida, cof_codigo_saida, b_venda_tamanho, utiliza_combo)
    SELECT m, 1,
           left(p_prefixo || CASE WHEN p_codigo = '' THEN lpad((m - p_ini + 1)::text, 2, '0')
                                  ELSE (ARRAY['ARROZ', 'BATATA', 'CALDO', 'FRANGO', 'GUARANA', 'HAMBURGUER', 'LASANHA',
                                              'MOQUECA', 'OMELETE', 'QUEIJO', 'RISOTO', 'TORTA', 'VITAMINA', 'XIS'])[1 + m % 14]
                                       || ' ' || (ARRAY['ACEBOLADO', 'BAIANO', 'CASEIRO', 'DUPLO', 'GRANDE', 'MINEIRO',
                                                        'NAPOLITANO', 'PAULISTA', 'SIMPLES', 'TROPICAL'])[1 + (m / 14) % 10]
                                       || ' ' || m END, 60),
           CASE WHEN p_codigo = '' THEN (m + 1000)::text ELSE p_codigo || lpad(m::text, 8, '0') END,
           5 + (m % 20) * 2.5, CASE WHEN m % 10 = 0 THEN 0 ELSE round((5 + (m % 20) * 2.5) * 0.35, 4) END,
           1 + m % 3, 4, 1 + m % 10, 1, 1, '21069090', 0, '5102', 0, 18, 102, 49, 49, false, false
      FROM generate_series(p_ini, p_ini + p_n - 1) m;
    INSERT INTO setor_estoque_material (id_material, id_setor, id_empresa, quantidade)
    SELECT m, 1, 1, 1000 FROM generate_series(p_ini, p_ini + p_n - 1) m;
END;
$$;

-- Customers ini .. ini + n - 1 with a phone, an address and a birthday. The phones are spread over their digits
-- as a city's are (a multiple of the number, different for each): customer 13's are (11) 5579-4231 and
-- 11999579971.
CREATE OR REPLACE FUNCTION bench_clientes(p_ini int, p_n int) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO clientes (cli_001, emp_001, cli_002, cli_012, celular1, cep_004, cli_008, cep_003, cidade_desc, cep_002,
                          sit_001, data_nascimento, saldo_atual, limite_credito)
    SELECT k, 1, 'CLIENTE ' || lpad(k::text, 6, '0'),
           '(11) ' || left(f.fixo, 4) || '-' || right(f.fixo, 4), '119' || f.celular,
           'RUA DAS FLORES', (k % 900)::text, 'CENTRO', 'SAO PAULO',
           '01310-100', 4, date '1970-01-01' + (k * 37) % 15000, 0, 0
      FROM generate_series(p_ini, p_ini + p_n - 1) k,
           LATERAL (SELECT (20000000 + k::bigint * 7368787 % 60000000)::text AS fixo,
                           lpad((k::bigint * 9576890767 % 100000000)::text, 8, '0') AS celular) f;
END;
$$;

-- Sales from p_ini over p_dias days (10:00 to 23:00 each day), with their items, closings, payments, cash
-- entries in p_sessoes sessions (the last one left open when p_aberta), stock movements of some items and
-- NFC-e of some sales. Items are products p_prod_ini .. + p_prod_n - 1; delivery customers p_cli_ini .. +
-- p_cli_n - 1. Of every 20 sales 8 are tables, 3 comandas, 4 counter, 3 delivery and 2 checkout; of every
-- 700, 21 are cancelled and 7 deleted (runs of seven, across the kinds).
CREATE OR REPLACE FUNCTION bench_vendas(p_ini timestamp, p_dias int, p_vendas int, p_itens int, p_pagamentos int,
                                        p_sessoes int, p_movimentos int, p_nfce int, p_prod_ini int, p_prod_n int,
                                        p_cli_ini int, p_cli_n int, p_aberta boolean) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v0 int; c0 int; e0 int; cupom0 int; nf0 int; bal0 int; del0 int; passo_nfce int; passo_mov int;
    extra_pag numeric;
BEGIN
    SELECT coalesce(max(ven_001), 0), coalesce(max(numero_cupom) FILTER (WHERE tipofiscal IS DISTINCT FROM 'NFCE'), 0),
           coalesce(max(nfce_numero), 0), coalesce(max(ven_029) FILTER (WHERE ven_024 = 'B'), 0),
           coalesce(max(ven_029) FILTER (WHERE ven_024 = 'D'), 0)
      INTO v0, cupom0, nf0, bal0, del0 FROM venda WHERE emp_001 = 1;
    SELECT coalesce(max(id_caixa), 0) INTO c0 FROM caixa WHERE id_empresa = 1;
    SELECT coalesce(max(enc_001), 0) INTO e0 FROM encerravenda WHERE emp_001 = 1;
    passo_nfce := greatest(1, floor(p_vendas * 0.96 / greatest(p_nfce, 1)))::int;
    passo_mov := greatest(1, floor(p_itens * 0.9 / greatest(p_movimentos, 1)))::int;
    extra_pag := greatest(0, (p_pagamentos - p_vendas * 0.96) / (p_vendas * 0.96));

    -- Sessions: one opened at 09:00 of the first day it serves.
    CREATE TEMP TABLE bs ON COMMIT DROP AS
    SELECT s, c0 + s + 1 AS id_caixa,
           p_ini + ceil(s * p_dias::numeric / p_sessoes)::int * interval '1 day' + interval '9 hours' AS abertura,
           p_aberta AND s = p_sessoes - 1 AS aberta
      FROM generate_series(0, p_sessoes - 1) s;

    CREATE TEMP TABLE bv ON COMMIT DROP AS
    SELECT k, v0 + k AS id, t.ts, t.d,
           (ARRAY['M','M','M','M','M','M','M','M','C','C','C','B','B','B','B','D','D','D','P','P'])[1 + k % 20] AS tipo,
           CASE WHEN (k / 7) % 100 IN (0, 1, 2) THEN 2 WHEN (k / 7) % 100 = 3 THEN 3 ELSE 1 END AS sit,
           c0 + 1 + least(p_sessoes - 1, floor(t.d * p_sessoes::numeric / p_dias)::int) AS id_caixa
      FROM generate_series(1, p_vendas) k,
           LATERAL (SELECT (k - 1)::numeric * p_dias / p_vendas AS x) a,
           LATERAL (SELECT floor(a.x)::int AS d,
                           date_trunc('second', p_ini + floor(a.x) * interval '1 day' + interval '10 hours'
                                                + (a.x - floor(a.x)) * interval '13 hours') AS ts) t;
    ALTER TABLE bv ADD COLUMN nfce boolean, ADD COLUMN cupom int, ADD COLUMN nfce_numero int, ADD COLUMN numero int,
                   ADD COLUMN cli int;
    UPDATE bv SET nfce = sit = 1 AND k % passo_nfce = 5 % passo_nfce,
                  cli = CASE WHEN tipo = 'D' THEN p_cli_ini + (k * 7) % p_cli_n END;
    UPDATE bv SET cupom = x.c, nfce_numero = x.n
      FROM (SELECT k, CASE WHEN NOT nfce THEN cupom0 + count(*) FILTER (WHERE NOT nfce) OVER (ORDER BY k) END AS c,
                   CASE WHEN nfce THEN nf0 + count(*) FILTER (WHERE nfce) OVER (ORDER BY k) END AS n
              FROM bv WHERE sit = 1) x
     WHERE bv.k = x.k;
    UPDATE bv SET numero = x.n
      FROM (SELECT k, CASE tipo WHEN 'B' THEN bal0 WHEN 'D' THEN del0 ELSE 0 END
                      + row_number() OVER (PARTITION BY tipo ORDER BY k) AS n FROM bv WHERE tipo IN ('B', 'D')) x
     WHERE bv.k = x.k;

    -- Items: sale k has the items floor((k-1)*I/V)+1 .. floor(k*I/V), at least one.
    CREATE TEMP TABLE bi ON COMMIT DROP AS
    SELECT v.k, v.id, g.j, g.g, p_prod_ini + (g.g * 7919 + v.k) % p_prod_n AS mat,
           CASE WHEN g.g % 3 = 0 THEN 2 ELSE 1 END AS qtd,
           CASE WHEN v.sit <> 1 OR g.g % 50 = 0 THEN 2 ELSE 4 END AS sit,
           v.ts + g.j * interval '2 minutes' AS lancado
      FROM bv v,
           LATERAL (SELECT j, floor((v.k - 1)::numeric * p_itens / p_vendas)::bigint + j AS g
                      FROM generate_series(1, greatest(1, (floor(v.k::numeric * p_itens / p_vendas)
                                                           - floor((v.k - 1)::numeric * p_itens / p_vendas))::int)) j) g;
    ALTER TABLE bi ADD COLUMN preco numeric(15,2), ADD COLUMN custo numeric(15,4);
    UPDATE bi SET preco = m.mat_008, custo = m.mat_012 FROM materiais m WHERE m.mat_001 = bi.mat AND m.emp_001 = 1;

    CREATE TEMP TABLE bt ON COMMIT DROP AS
    SELECT k, sum(qtd * preco) FILTER (WHERE sit = 4) AS itens, sum(qtd * custo) FILTER (WHERE sit = 4) AS custo
      FROM bi GROUP BY k;

    INSERT INTO venda (ven_001, emp_001, ven_002, ven_004, dat_001_1, ven_007, ven_008, ven_009, total_venda, total_custo,
                       ven_015, ven_023, ven_024, ven_025, ven_026, ven_027, ven_029, sit_001, cli_001, usu_001_1,
                       id_caixa_abertura, terminal_abertura, id_garcom_abertura, nro_pessoas, b_taxa_entrega,
                       id_entregador, data_saida, data_entrega, numero_cupom, tipofiscal, ven_036, ven_037, ven_038,
                       nfce_numero, nfce_serie, status_nfce, nfce_contingencia, nfce_contingencia_enviada,
                       prot_aut, pdv_codigo, crt_codigo, data_hora_cancelamento, id_usuario_cancelamento,
                       justificativa_cancelamento)
    SELECT v.id, 1, 0, v.ts, v.ts, 0, a.acrescimo, coalesce(t.itens, 0) + a.acrescimo,
           coalesce(t.itens, 0) + a.acrescimo, CASE WHEN v.sit = 1 THEN coalesce(t.custo, 0) END,
           0, 'N', v.tipo, CASE WHEN v.tipo = 'M' THEN 1 + v.k % 30 END, CASE WHEN v.tipo = 'C' THEN 1 + v.k % 200 END,
           CASE WHEN v.tipo = 'D' THEN 'ENTREGAR NO PORTAO' END,
           CASE WHEN v.tipo IN ('B', 'D') THEN v.numero ELSE v.id END, v.sit, v.cli,
           CASE WHEN v.tipo IN ('M', 'C') THEN 2 ELSE 1 END, v.id_caixa, 'CAIXA01',
           CASE WHEN v.tipo IN ('M', 'C') THEN 2 END, 1 + v.k % 4, v.tipo = 'D',
           CASE WHEN v.tipo = 'D' AND v.sit = 1 THEN 3 END,
           CASE WHEN v.tipo = 'D' AND v.sit = 1 THEN v.ts + interval '20 minutes' END,
           CASE WHEN v.tipo = 'D' AND v.sit = 1 THEN v.ts + interval '50 minutes' END,
           CASE WHEN v.nfce THEN v.nfce_numero ELSE v.cupom END,
           CASE WHEN v.nfce THEN 'NFCE' END, CASE WHEN v.nfce THEN '1' END,
           CASE WHEN v.nfce THEN v.ts + interval '40 minutes' END,
           CASE WHEN v.nfce THEN '3526' || '1211222333000181' || '65001' || lpad(v.nfce_numero::text, 9, '0')
                                 || '1' || lpad((v.id % 100000000)::text, 8, '0') || (v.id % 10)::text END,
           CASE WHEN v.nfce THEN v.nfce_numero END, CASE WHEN v.nfce THEN 1 END, CASE WHEN v.nfce THEN 'EN' END,
           false, false, CASE WHEN v.nfce THEN '1352600' || lpad(v.nfce_numero::text, 8, '0') END,
           CASE WHEN v.nfce THEN 1 END, CASE WHEN v.nfce THEN 1 END,
           CASE WHEN v.sit = 2 THEN v.ts + interval '30 minutes' END, CASE WHEN v.sit = 2 THEN 1 END,
           CASE WHEN v.sit = 2 THEN 'CLIENTE DESISTIU' END
      FROM bv v JOIN bt t ON t.k = v.k,
           LATERAL (SELECT CASE WHEN v.sit = 1 AND v.tipo = 'M' THEN round(coalesce(t.itens, 0) * 0.1, 2)
                                WHEN v.sit = 1 AND v.tipo = 'D' THEN 5.00 ELSE 0 END AS acrescimo) a;

    INSERT INTO vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_004, ite_005, ite_008, ite_011, ite_012,
                           ite_013, sit_001, gar_001, b_venda_tamanho, item_fracionado, quantidade_impressao, desconto,
                           acrescimo, data_hora_lancamento, id_usuario_cancelamento, data_hora_cancelamento,
                           justificativa_cancelamento, b_producao, b_entregue, total_item, cst_consumidor, icms_perc,
                           cfop_consumidor)
    SELECT 1, i.id, i.j, i.mat, i.qtd, i.preco, 0, i.qtd * i.preco, 'S', 'S', CASE WHEN i.sit = 4 THEN 'S' ELSE 'N' END,
           1 + i.mat % 3, i.sit, CASE WHEN v.tipo IN ('M', 'C') THEN 2 END, false, 0, i.qtd, 0, 0, i.lancado,
           CASE WHEN i.sit = 2 THEN 1 END, CASE WHEN i.sit = 2 THEN i.lancado + interval '5 minutes' END,
           CASE WHEN i.sit = 2 THEN 'ITEM LANCADO ERRADO' END, true, true, i.qtd * i.preco, 0, 18, '5102'
      FROM bi i JOIN bv v ON v.k = i.k;

    -- Closings: one per closed sale, one or two payments (a second one for some), each with its cash entry.
    CREATE TEMP TABLE bp ON COMMIT DROP AS
    SELECT v.k, v.id, v.id_caixa, e0 + row_number() OVER (ORDER BY v.k) AS enc,
           v.ts + interval '45 minutes' AS quando, x.total,
           CASE WHEN (v.k * 37) % 1000 < extra_pag * 1000 THEN 2 ELSE 1 END AS partes
      FROM bv v JOIN venda x0 ON x0.ven_001 = v.id AND x0.emp_001 = 1,
           LATERAL (SELECT x0.ven_009 AS total) x
     WHERE v.sit = 1;
    INSERT INTO encerravenda (enc_001, emp_001, ven_001, cli_001, enc_002, enc_003, for_001, sit_001, enc_006, enc_007,
                              aguarda_liberacao, valor_fiado, situacao_fiscal, id_caixa)
    SELECT p.enc, 1, p.id, 0, p.quando, p.total, 1 + p.k % 4, 1, 0, 0, 0, 0, 'A', p.id_caixa FROM bp p;
    CREATE TEMP TABLE bpi ON COMMIT DROP AS
    SELECT p.k, p.id, p.id_caixa, p.enc, n.item, p.quando,
           CASE WHEN p.partes = 1 THEN p.total WHEN n.item = 1 THEN round(p.total / 2, 2)
                ELSE p.total - round(p.total / 2, 2) END AS valor,
           1 + (p.k + n.item - 1) % 4 AS forma
      FROM bp p, LATERAL generate_series(1, p.partes) AS n(item);
    INSERT INTO encerravendaitem (enc_001, emp_001, ite_001, ite_002, ite_003, ite_004, ite_005, id_formapgto, troco_dinheiro,
                                  sfi_codigo)
    SELECT enc, 1, item, quando, valor, item, 0, forma, 0, 1 FROM bpi;

    -- Cash entries per session: the opening (item 1), the sale receipts, a supply and a withdrawal.
    CREATE TEMP TABLE bc ON COMMIT DROP AS
    SELECT id_caixa, abertura AS quando, 'E'::varchar AS tipo, 100.00::numeric AS valor, NULL::int AS forma,
           NULL::int AS venda, NULL::int AS enc, NULL::int AS item_enc, NULL::varchar AS classe, 'ABERTURA' AS obs, 0 AS ordem
      FROM bs
    UNION ALL
    SELECT id_caixa, quando, 'E', valor, forma, id, enc, item, 'V', NULL, 1 FROM bpi
    UNION ALL
    SELECT id_caixa, abertura + interval '3 hours', 'E', 50.00, 1, NULL, NULL, NULL, 'S', 'TROCO', 1 FROM bs
    UNION ALL
    SELECT id_caixa, abertura + interval '13 hours', 'S', 80.00, 1, NULL, NULL, NULL, 'R', 'SANGRIA', 1 FROM bs;
    INSERT INTO caixaitem (id_caixa, id_empresa, item, tipo_movimento, valor, data, hora, observacao, id_formapgto, id_venda,
                           item_encerravenda, id_encerravenda, classificacao, antecipado, id_usuario)
    SELECT id_caixa, 1, row_number() OVER (PARTITION BY id_caixa ORDER BY ordem, quando, enc, item_enc), tipo, valor,
           quando, quando::time, obs, forma, venda, item_enc, enc, classe, false, 1
      FROM bc;

    INSERT INTO caixa (id_caixa, id_empresa, data_abertura, hora_abertura, valor_inicial, id_usuario, id_situacao,
                       periodo_abertura, terminal, data_fechamento, hora_fechamento, valor_informado_dinheiro,
                       valor_informado_cartao, valor_informado_cheque, valor_informado_outros, periodo_fechamento,
                       id_usuario_fechamento, valor_total)
    SELECT s.id_caixa, 1, s.abertura, s.abertura::time, 100, 1, CASE WHEN s.aberta THEN 4 ELSE 1 END, 0, 'CAIXA01',
           CASE WHEN NOT s.aberta THEN s.abertura + interval '15 hours' END,
           CASE WHEN NOT s.aberta THEN (s.abertura + interval '15 hours')::time END,
           0, 0, 0, 0, CASE WHEN NOT s.aberta THEN 2 END, CASE WHEN NOT s.aberta THEN 1 END,
           CASE WHEN s.aberta THEN 0 ELSE fn_saldo_caixa(s.id_caixa, 1) END
      FROM bs s;

    -- Stock out of some items of the closed sales, with their sale.
    INSERT INTO movimentoestoque (id_empresa, id_material, quantidade, id_usuario, observacao, tipo_movimento, data,
                                  valor_venda, valor_custo, id_venda, id_vendaitem, id_setor)
    SELECT 1, i.mat, i.qtd, 1, 'Venda: ' || i.id, 'S', i.lancado + interval '45 minutes', i.preco, i.custo, i.id, i.j, 1
      FROM bi i WHERE i.sit = 4 AND i.g % passo_mov = 0;

    -- Advance payments of one table sale in a hundred.
    INSERT INTO venda_pag_antecipado (id_venda, id_empresa, id_formapgto, valor, id_caixa, id_usuario, data_hora, id_situacao)
    SELECT v.id, 1, 1, 10.00, v.id_caixa, 1, v.ts + interval '30 minutes', 4
      FROM bv v WHERE v.tipo = 'M' AND v.k % 100 = 50;

    DROP TABLE bs, bv, bi, bt, bp, bpi, bc;
END;
$$;

-- What is open now, in both databases: tables 1 to 5 open and 6 account printed, comandas 1 to 5, and
-- delivery orders in process (3), in transit (2) and scheduled (1) of the shop's own customers, each with
-- three items, in the open session.
CREATE OR REPLACE FUNCTION bench_abertas(p_caixa int) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    v0 int;
BEGIN
    SELECT coalesce(max(ven_001), 0) INTO v0 FROM venda WHERE emp_001 = 1;
    CREATE TEMP TABLE ba ON COMMIT DROP AS
    SELECT k, v0 + k AS id,
           CASE WHEN k <= 6 THEN 'M' WHEN k <= 11 THEN 'C' ELSE 'D' END AS tipo,
           CASE WHEN k = 6 THEN 21 WHEN k <= 14 THEN 8 WHEN k <= 16 THEN 6 ELSE 19 END AS sit
      FROM generate_series(1, 17) k;
    INSERT INTO venda (ven_001, emp_001, ven_002, ven_004, dat_001_1, ven_009, total_venda, ven_015, ven_023, ven_024, ven_025,
                       ven_026, ven_029, sit_001, cli_001, usu_001_1, id_caixa_abertura, terminal_abertura, nro_pessoas,
                       b_taxa_entrega, id_entregador, data_saida, data_agendamento, hora_agendamento)
    SELECT id, 1, 0, localtimestamp - k * interval '4 minutes', localtimestamp - k * interval '4 minutes', 30.00, 30.00, 0, 'N',
           tipo, CASE WHEN tipo = 'M' THEN k END, CASE WHEN tipo = 'C' THEN k - 6 END,
           CASE WHEN tipo = 'D' THEN 900 + k ELSE id END, sit, CASE WHEN tipo = 'D' THEN 1 + k % 20 ELSE 0 END,
           1, p_caixa, 'CAIXA01', 2, tipo = 'D', CASE WHEN sit = 6 THEN 3 END,
           CASE WHEN sit = 6 THEN localtimestamp - interval '10 minutes' END,
           CASE WHEN sit = 19 THEN current_date + 1 END, CASE WHEN sit = 19 THEN time '20:00' END
      FROM ba;
    INSERT INTO vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, ite_011, sit_001, quantidade_impressao,
                           data_hora_lancamento)
    SELECT 1, a.id, j, j, 1, 10.00, 10.00, 'S', 4, 1, localtimestamp - interval '3 minutes'
      FROM ba a, generate_series(1, 3) j;
    UPDATE mesa SET sit_001 = 4 WHERE emp_001 = 1;
    DROP TABLE ba;
END;
$$;
