// A test page on the host's origin: the articles page over the real data layer, with modifications
// granted as after the access password.
import { useEffect } from "react";
import { useAccess } from "../../../ui/access";
import { ArticlesPage } from "../../../ui/articles/screens/ArticlesPage";
import { mountTestPage } from "./testPageRoot";

function Granted() {
  const { grantAccess } = useAccess();
  useEffect(() => grantAccess(), [grantAccess]);
  return null;
}

mountTestPage(
  <>
    <Granted />
    <ArticlesPage />
  </>,
);
