export { BusinessConnectionsCard, ConfirmButton, ConnectionRow, GoogleSignIn } from './connections-card';
export { AccountForm, ConnectForm } from './connect-form';
export { ACCOUNT_FORMS } from './forms';
