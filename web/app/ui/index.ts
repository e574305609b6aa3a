// The UI kit: every control of the interface comes from here.
import "./kit.css";

export { Button, buttonVariants, type ButtonProps, type ButtonSize, type ButtonVariant } from "./button.tsx";
export { Card, CardAction, CardContent, CardHeader, CardTitle } from "./card.tsx";
export { Checkbox, ListCheckbox } from "./checkbox.tsx";
export { cn, cssVarName } from "./cn.ts";
export { ConfirmDialog, type ConfirmDialogProps } from "./confirm-dialog.tsx";
export {
  Dialog,
  DialogClose,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogOverlay,
  DialogPortal,
  DialogTitle,
  DialogTrigger,
} from "./dialog.tsx";
export {
  DropdownMenu,
  DropdownMenuCheckboxItem,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuRadioGroup,
  DropdownMenuRadioItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "./dropdown-menu.tsx";
export { focusMainContent, MAIN_CONTENT_ID, useRestoreFocusOnClose } from "./focus.ts";
export {
  DATE_FORMATS,
  FALLBACK_DATE_FORMAT,
  formatDate,
  formatDateTime,
  formatTime,
  getCurrentDateFormat,
  setCurrentDateFormat,
  useDateFormat,
  type DateFormat,
} from "./format-date.ts";
export { formatDuration, formatDurationSeconds } from "./format-duration.ts";
export { ExternalLink, type ExternalLinkProps } from "./external-link.tsx";
export { FormDialog, type FormDialogProps } from "./form-dialog.tsx";
export { Input, Textarea } from "./input.tsx";
export { Label } from "./label.tsx";
export { IconTile, ProductLogo, Skeleton, Spinner } from "./marks.tsx";
export { AuthPageShell, WelcomeShell } from "./page-shells.tsx";
export { initialsOf, isValidEmail, normaliseEmail, parseNameOrEmail, type NameOrEmail } from "./people.ts";
export { RadioGroup, RadioGroupCard, RadioGroupItem } from "./radio-group.tsx";
export { ProgressBar, type ProgressBarProps } from "./progress-bar.tsx";
export { Popover, PopoverAnchor, PopoverContent, PopoverTrigger } from "./popover.tsx";
export {
  Select,
  SelectContent,
  SelectGroup,
  SelectItem,
  SelectScrollDownButton,
  SelectScrollUpButton,
  SelectTrigger,
  SelectValue,
} from "./select.tsx";
export { Switch } from "./switch.tsx";
export { Toggle, type ToggleProps } from "./toggle.tsx";
export { sliderKeyValue, VerticalSlider, type VerticalSliderProps } from "./vertical-slider.tsx";
export { Table, TABLE_CELL_CLASS, TABLE_ROW_CLASS, TableBody, TableCell, TableHead, TableHeader, TableRow } from "./table.tsx";
export { ORB_COLOURS, SPEAKER_TEXT_TOKEN, themeTokens } from "./theme-tokens.ts";
export { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "./tooltip.tsx";
export { useDebouncedValue } from "./use-debounced-value.ts";
export { clampToolbarPosition, useFloatingToolbarDrag, type ToolbarPosition } from "./use-floating-toolbar-drag.ts";
