-- 2.46: cost of a sale
ALTER TABLE venda ADD COLUMN total_custo numeric(10,2) DEFAULT 0;

UPDATE venda v
   SET total_custo = coalesce((SELECT sum(coalesce(m.mat_012, 0) * coalesce(vi.ite_002, 0))
                                 FROM vendaitem vi
                                 JOIN materiais m ON m.mat_001 = vi.mat_001 AND m.emp_001 = vi.emp_001
                                WHERE vi.ven_001 = v.ven_001
                                  AND vi.emp_001 = v.emp_001
                                  AND vi.sit_001 NOT IN (0, 1, 2, 3)), 0);

CREATE OR REPLACE FUNCTION fn_total_custo_venda(p_id_venda integer, p_id_empresa integer) RETURNS numeric AS $$
    SELECT coalesce(sum(coalesce(m.mat_012, 0) * coalesce(vi.ite_002, 0)), 0)
      FROM vendaitem vi
      JOIN materiais m ON m.mat_001 = vi.mat_001 AND m.emp_001 = vi.emp_001
     WHERE vi.ven_001 = p_id_venda
       AND vi.emp_001 = p_id_empresa
       AND vi.sit_001 NOT IN (0, 1, 2, 3);
$$ LANGUAGE sql STABLE;

CREATE OR REPLACE FUNCTION fn_calcula_total_venda(p_id_venda integer, p_id_empresa integer) RETURNS void AS $$
BEGIN
    UPDATE venda
       SET ven_009 = fn_total_itens_venda(p_id_venda, p_id_empresa),
           total_custo = fn_total_custo_venda(p_id_venda, p_id_empresa)
     WHERE ven_001 = p_id_venda AND emp_001 = p_id_empresa;
END;
$$ LANGUAGE plpgsql;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.46.0.0', '2019-01-16', localtimestamp);
