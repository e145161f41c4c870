import { useEffect, useState } from "react";
import type { StatisticsArticleRow, StatisticsEntityRow, StatisticsSummary } from "../../services/statisticsQueries";
import type { StatisticsConfig } from "./statisticsConfig";

export interface StatisticsFigures {
  summary: StatisticsSummary | null;
  entities: StatisticsEntityRow[];
  articles: StatisticsArticleRow[];
  libelles: StatisticsEntityRow[];
}

const EMPTY: StatisticsFigures = { summary: null, entities: [], articles: [], libelles: [] };

// Loads the four lists together whenever the period changes. A failure keeps the previous figures
// and is only logged; a load overtaken by a newer period, or answered after the page was left, is
// dropped and leaves the loading flag to the newer one.
export function useStatisticsLoad(config: StatisticsConfig, from: string, to: string) {
  const [figures, setFigures] = useState<StatisticsFigures>(EMPTY);
  const [loading, setLoading] = useState(true);

  useEffect(() => {
    let current = true;
    setLoading(true);
    const range = { from, to };
    void Promise.all([
      config.loadGlobal(range),
      config.loadByEntity(range),
      config.loadByArticle(range),
      config.loadByLibelle ? config.loadByLibelle(range) : Promise.resolve([]),
    ])
      .then(([summary, entities, articles, libelles]) => {
        if (current) setFigures({ summary, entities, articles, libelles });
      })
      .catch((error: unknown) => {
        if (current) console.error("Failed to load statistics:", error);
      })
      .finally(() => {
        if (current) setLoading(false);
      });
    return () => {
      current = false;
    };
  }, [config, from, to]);

  return { figures, loading };
}
