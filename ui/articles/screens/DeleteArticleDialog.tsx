// Confirmation of an article's deletion (its stock movements go with it).
import {
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "../../kit";
import type { ArticleRecord } from "../services/types";

export interface DeleteArticleDialogProps {
  article: ArticleRecord | null;
  onCancel: () => void;
  onConfirm: (article: ArticleRecord) => void;
}

export function DeleteArticleDialog({ article, onCancel, onConfirm }: DeleteArticleDialogProps) {
  return (
    <Dialog open={article !== null} onOpenChange={(open) => !open && onCancel()}>
      <DialogContent className="max-w-md">
        <DialogHeader>
          <DialogTitle>Confirmer la suppression</DialogTitle>
          <DialogDescription asChild>
            <div className="space-y-2">
              <p>
                Êtes-vous sûr de vouloir supprimer l'article <strong>{`« ${article?.name ?? ""} »`}</strong>
                {" ? "}
              </p>
              <p>Également, tous les mouvements de stock liés à cet article seront supprimés.</p>
              <p>Cette action est irréversible.</p>
            </div>
          </DialogDescription>
        </DialogHeader>
        <DialogFooter>
          <Button type="button" variant="outline" onClick={onCancel}>
            Annuler
          </Button>
          <Button type="button" variant="destructive" onClick={() => article && onConfirm(article)}>
            Confirmer
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
