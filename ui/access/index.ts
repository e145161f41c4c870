export { AccessProvider, useAccess, type AccessContextValue } from "./AccessContext";
export { AccessModal, type AccessModalProps } from "./AccessModal";
export { AppLockScreen, type AppLockScreenProps } from "./AppLockScreen";
export {
  changeAccessPassword,
  changeAppPassword,
  isAccessPasswordEnabled,
  isAppPasswordEnabled,
  setAccessPasswordEnabled,
  setAppPasswordEnabled,
  verifyAccessPassword,
  verifyAppPassword,
} from "./passwords";
