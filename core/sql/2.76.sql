-- One sale per delivery-app order: a second acceptance of the same order cannot write another sale.
DO $$
BEGIN
    IF EXISTS (SELECT 1 FROM venda
                WHERE terminal_abertura = 'LUMERIO' AND correlation_id_hot IS NOT NULL
                GROUP BY emp_001, correlation_id_hot HAVING count(*) > 1) THEN
        RAISE NOTICE 'venda: app orders with more than one sale; uq_venda_pedido_lumerio not created.';
    ELSE
        CREATE UNIQUE INDEX IF NOT EXISTS uq_venda_pedido_lumerio ON venda (emp_001, correlation_id_hot)
            WHERE terminal_abertura = 'LUMERIO' AND correlation_id_hot IS NOT NULL;
    END IF;
END $$;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.76.0.0', '2026-12-18', localtimestamp);
