// The login password change window TModiPwdFrm.
#pragma once

// mmPwdSetClick: shows the change window modally and releases it afterwards.
void ShowPasswordChange();
