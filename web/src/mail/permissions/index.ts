export { PermissionDisplay, type PermissionDisplayProps, PermissionTable, type PermissionTableProps } from './permission-display';
export {
  type PermissionCheck,
  type PermissionCheckState,
  type PermissionSpec,
  type ResourceNoun,
  permission_groups,
  permission_rows,
} from './permissions';
