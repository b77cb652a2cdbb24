-- 2.50: reduced sale total
ALTER TABLE venda ADD COLUMN total_venda numeric(10,2);
ALTER TABLE vendaitem ADD COLUMN total_item numeric(10,2);
ALTER TABLE empresas ADD COLUMN perc_red numeric(10,2) NOT NULL DEFAULT 0;

CREATE OR REPLACE VIEW view_orbelo AS
    SELECT ven_001 AS id, total_venda AS total, dat_001_1 AS data
      FROM venda
     ORDER BY ven_001;

-- The reduction is the percentage of the sale's own company.
CREATE OR REPLACE FUNCTION fn_calcula_total_venda(p_id_venda integer, p_id_empresa integer) RETURNS void AS $$
DECLARE
    v_total numeric;
    v_perc numeric;
BEGIN
    v_total := coalesce(fn_total_itens_venda(p_id_venda, p_id_empresa), 0);
    SELECT coalesce(perc_red, 0) INTO v_perc FROM empresas WHERE emp_001 = p_id_empresa;
    v_perc := coalesce(v_perc, 0);
    UPDATE venda
       SET ven_009 = v_total,
           total_venda = CASE WHEN v_perc > 0 THEN v_total - v_total * v_perc / 100 ELSE v_total END
     WHERE ven_001 = p_id_venda AND emp_001 = p_id_empresa;
END;
$$ LANGUAGE plpgsql;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.50.0.0', '2019-07-14', localtimestamp);
