-- 2.84: indexes for what the cashier, the waiters and the reports ask every day, so that the wait does not
-- grow with the years of sales in the database. Each can be created again (IF NOT EXISTS).

-- The sales still on the maps and desks (open, account printed, on hold, in transit, scheduled, being typed)
-- and the closed ones awaiting release: a handful among the history, by company, kind, table and comanda.
CREATE INDEX IF NOT EXISTS ix_venda_aberta ON venda (emp_001, ven_024, ven_025, ven_026)
    WHERE sit_001 NOT IN (1, 2, 3) OR ven_015 = 1;
-- A customer's sales (his history, his earlier orders, his count of purchases), newest last.
CREATE INDEX IF NOT EXISTS ix_venda_cliente ON venda (emp_001, cli_001, ven_004);
-- The sales of a period.
CREATE INDEX IF NOT EXISTS ix_venda_data ON venda (emp_001, ven_004);
-- The receipt number (its next one is the largest plus one).
CREATE INDEX IF NOT EXISTS ix_venda_cupom ON venda (emp_001, numero_cupom);
-- The visible numbers of the counter and delivery sales (the next one is the largest of the kind plus one).
CREATE INDEX IF NOT EXISTS ix_venda_numero ON venda (emp_001, ven_024, ven_029);
-- The NFC-e of a period (SPED, document lists).
CREATE INDEX IF NOT EXISTS ix_venda_nfce ON venda (emp_001, ven_037) WHERE tipofiscal = 'NFCE';
-- The sales opened in a cash session (its cancellations).
CREATE INDEX IF NOT EXISTS ix_venda_caixa ON venda (emp_001, id_caixa_abertura);
-- The items launched in a period.
CREATE INDEX IF NOT EXISTS ix_vendaitem_data ON vendaitem (emp_001, data_hora_lancamento);
-- The cash entries of a sale and of a period.
CREATE INDEX IF NOT EXISTS ix_caixaitem_venda ON caixaitem (id_empresa, id_venda);
CREATE INDEX IF NOT EXISTS ix_caixaitem_data ON caixaitem (id_empresa, data);
-- The advance payments of a sale.
CREATE INDEX IF NOT EXISTS ix_venda_pag_antecipado_venda ON venda_pag_antecipado (id_venda, id_empresa);
-- The stock movements of a sale.
CREATE INDEX IF NOT EXISTS ix_movimentoestoque_venda ON movimentoestoque (id_empresa, id_venda);
-- Products by code, and by the start of the code or of the name as typed (upper case, any collation).
CREATE INDEX IF NOT EXISTS ix_materiais_codigo ON materiais (emp_001, mat_004);
CREATE INDEX IF NOT EXISTS ix_materiais_codigo_prefixo ON materiais (emp_001, upper(mat_004) text_pattern_ops);
CREATE INDEX IF NOT EXISTS ix_materiais_nome_prefixo ON materiais (emp_001, upper(mat_003) text_pattern_ops);
-- The company's service-charge product (the NFC-e and the SPED look it up, lowest id first).
CREATE INDEX IF NOT EXISTS ix_materiais_taxa_servico ON materiais (emp_001, mat_001) WHERE produto_tx_serv;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.84.0.0', '2026-12-19', localtimestamp);
