// Choosing one article in the stock dialogs: the list of search results, and the chosen article
// with its "Changer" button.
import { Button } from "../../../kit";
import type { ArticleRecord } from "../../services/types";
import { articleLineKey } from "./stockLines";

export function ArticleSearchResults({
  results,
  onChoose,
  className = "max-h-48",
}: {
  results: ArticleRecord[];
  onChoose: (article: ArticleRecord) => void;
  className?: string;
}) {
  return (
    <div className={`${className} overflow-y-auto rounded-md border`}>
      {results.length === 0 ? (
        <p className="p-2 text-sm text-muted-foreground">Aucun article trouvé</p>
      ) : (
        results.map((article) => (
          <button
            key={articleLineKey(article)}
            type="button"
            className="block w-full px-3 py-2 text-left hover:bg-muted"
            onClick={() => onChoose(article)}
          >
            <span className="block text-sm">{article.name}</span>
            {article.barcode ? <span className="block text-xs text-muted-foreground">{article.barcode}</span> : null}
          </button>
        ))
      )}
    </div>
  );
}

export function ChosenArticle({ article, onChange }: { article: ArticleRecord; onChange: () => void }) {
  return (
    <div className="flex items-center justify-between rounded-md border bg-muted/40 p-3">
      <div>
        <p className="font-medium">{article.name}</p>
        {article.barcode ? <p className="text-xs text-muted-foreground">{article.barcode}</p> : null}
      </div>
      <Button type="button" variant="outline" size="sm" onClick={onChange}>
        Changer
      </Button>
    </div>
  );
}
