import { useCallback } from "react";
import { useRead } from "../../../kit/useRead";
import type { StatisticsArticleRow, StatisticsEntityRow, StatisticsSummary } from "../../services/statisticsQueries";
import type { StatisticsConfig } from "./statisticsConfig";

export interface StatisticsFigures {
  summary: StatisticsSummary | null;
  entities: StatisticsEntityRow[];
  articles: StatisticsArticleRow[];
  libelles: StatisticsEntityRow[];
}

const EMPTY: StatisticsFigures = { summary: null, entities: [], articles: [], libelles: [] };

// Loads the four lists together whenever the period changes. A failure is kept for the page to
// show in place of the figures; a load overtaken by a newer period, or answered after the page was
// left, is dropped and leaves the loading flag to the newer one.
export function useStatisticsLoad(config: StatisticsConfig, from: string, to: string) {
  const read = useCallback(async (): Promise<StatisticsFigures> => {
    const range = { from, to };
    const [summary, entities, articles, libelles] = await Promise.all([
      config.loadGlobal(range),
      config.loadByEntity(range),
      config.loadByArticle(range),
      config.loadByLibelle ? config.loadByLibelle(range) : Promise.resolve([]),
    ]);
    return { summary, entities, articles, libelles };
  }, [config, from, to]);
  const { value: figures, failure, loading, reload } = useRead(read, EMPTY, "statistics");
  return { figures, failure, loading, reload };
}
