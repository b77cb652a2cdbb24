-- iFood: each polled event is stored once and each order has one copy.
DO $$
BEGIN
    IF EXISTS (SELECT 1 FROM ifood_ped_evento WHERE id IS NOT NULL GROUP BY id HAVING count(*) > 1) THEN
        RAISE NOTICE 'ifood_ped_evento: repeated event ids; uq_ifood_ped_evento_id not created.';
    ELSE
        CREATE UNIQUE INDEX IF NOT EXISTS uq_ifood_ped_evento_id ON ifood_ped_evento (id);
    END IF;
END $$;

DO $$
BEGIN
    IF EXISTS (SELECT 1 FROM pedidos_ifood WHERE id_ifood IS NOT NULL GROUP BY id_ifood HAVING count(*) > 1) THEN
        RAISE NOTICE 'pedidos_ifood: repeated orders; uq_pedidos_ifood_id_ifood not created.';
    ELSE
        CREATE UNIQUE INDEX IF NOT EXISTS uq_pedidos_ifood_id_ifood ON pedidos_ifood (id_ifood);
    END IF;
END $$;

CREATE INDEX IF NOT EXISTS ix_pedidos_itens_ifood_pedido ON pedidos_itens_ifood (id_ifood);
CREATE INDEX IF NOT EXISTS ix_pedidos_subitens_ifood_pedido ON pedidos_subitens_ifood (id_ifood);
CREATE INDEX IF NOT EXISTS ix_pagamento_ifood_pedido ON pagamento_ifood (id_ifood);
CREATE INDEX IF NOT EXISTS ix_ifood_cupom_pedido ON ifood_cupom (id_food);
CREATE INDEX IF NOT EXISTS ix_ifood_ped_evento_pedido ON ifood_ped_evento (correlation_id);

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.78.0.0', '2026-12-18', localtimestamp);
